// A11yFixture: in-process tests of the accessibility engine and its requests against the
// stand-in desktop. Each test starts from an empty desktop on the virtual clock, may load a
// desktop description, talks to an open Session through request lines, and ends by checking
// that every CF object obtained during the test was released.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "session/session.h"

namespace qf::test {

// The host of every fixture desktop: pid 500 with this start time.
inline constexpr int32_t kHostPid = 500;
inline constexpr uint64_t kHostStartUs = 1700000000000000;

class A11yFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A desktop file description; members left out take the stand-in's defaults. The host
  // process (pid 500) is added to the process table unless the description lists it.
  void load(nlohmann::json description);
  // The embedded demo desktop.
  void load_demo();

  // An open session of the host.
  Session& session() { return session_; }
  // Decodes the line, dispatches it, and returns the whole response envelope.
  nlohmann::json request(std::string_view line);
  // The response's error code, or "" for a success.
  std::string error_of(std::string_view line);

  // Live CF objects when the test began; TearDown expects the same number at the end.
  long baseline_objects = 0;

 private:
  Session session_{static_cast<uint32_t>(kHostPid), timespec{}, {1, 2}};
};

// A window-server entry of the desktop file (layer 0 and on screen unless `extra` says not).
nlohmann::json server_window(uint32_t number, int32_t pid,
                             std::array<double, 4> bounds = {100, 80, 800, 600},
                             nlohmann::json extra = nlohmann::json::object());
// The number of the front-most on-screen window of layer 0 (0 when there is none).
uint32_t front_window();
// Moves the window in front of every window of its layer, as the window server would.
void put_in_front(uint32_t number);

// An element description: {"role": role} plus `extra` members.
nlohmann::json element(std::string_view role, nlohmann::json extra = nlohmann::json::object());

}  // namespace qf::test
