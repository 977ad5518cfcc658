// A11yFixture: the desktop fixture for tests of the accessibility engine and its requests.
// Each test starts with an open session of the host (pid 500) on an otherwise empty desktop,
// may load a desktop description or the demo desktop, and ends, as every desktop test does,
// with no CF object left alive.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/host_identity.h"
#include "support/desktop_fixture.h"

namespace qf::test {

// The host process on every fixture desktop: pid 500 with this start time.
inline constexpr uint64_t kHostStartUs = 1700000000000000;
inline constexpr HostIdentity kHost{500, kHostStartUs};

class A11yFixture : public DesktopFixture {
 protected:
  void SetUp() override;

  // A desktop file description; members left out take the stand-in's defaults, displays
  // default to one 1440 x 900 display, and the host process is added unless listed.
  void load(nlohmann::json description);
  // The embedded demo desktop.
  void load_demo();

  // The response envelope of one request line.
  nlohmann::json request(std::string_view line) { return send(line); }
  // The response's error code, or "ok".
  std::string error_of(std::string_view line) { return code_of(send(line)); }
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
