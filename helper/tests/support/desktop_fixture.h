// DesktopFixture: drives one quillfern Session in-process against the stand-in desktop, the
// way the frame loop does — a request line goes through decode_request and dispatch and comes
// back as the exact response text. Each test starts from a blank desktop (reset_desktop) and
// must leave no CoreFoundation object alive that it did not start with; TearDown checks it
// (a double release aborts inside the stand-in at once).
//
//   class MyTest : public qf::test::DesktopFixture {};
//   TEST_F(MyTest, Opens) {
//     load_desktop(my_desktop);
//     EXPECT_EQ(send(R"({"op":"hello","id":1,"protocol":1})"), ...);
//     open_session();                          // hello + open, asserted
//     auto r = call("capture_begin");          // ids are numbered for you
//     EXPECT_EQ(code_of(r), "ok");
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "session/session.h"
#include "standin/desktop.h"

namespace qf::test {

class DesktopFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kHostPid = 500;

  void SetUp() override;
  void TearDown() override;

  // Replaces the simulated desktop (the desktop-file JSON form); a bad description fails the
  // test.
  void load_desktop(const nlohmann::json& description);
  // A fresh session, as a newly started quillfern --host-pid <host_pid> has. SetUp starts
  // one for kHostPid.
  void start_session(uint32_t host_pid = kHostPid);
  Session& session() { return *session_; }

  // One request line, answered as the frame loop answers it (an undecodable line gets the
  // "invalid_request" frame error and drops the pending capture, binding and tree). Returns
  // the exact response text without its "\n".
  std::string send_text(std::string_view line);
  nlohmann::json send(std::string_view line) { return nlohmann::json::parse(send_text(line)); }
  nlohmann::json send_request(const nlohmann::json& request) { return send(request.dump()); }
  // {"op": op, "id": <next id>, ...members}; the response's id is checked.
  nlohmann::json call(std::string_view op, nlohmann::json members = nlohmann::json::object());
  // True once a response asked the loop to end (close).
  bool ended() const { return ended_; }

  // hello and open; both must succeed.
  void open_session();
  // What the process does on its way out: the open state ends, held buttons are released.
  void tear_down_session();

  // The event log so far, one event-log object per posted event.
  static nlohmann::json events();
  static nlohmann::json events_since(std::size_t first_index);

 private:
  long live_at_start_ = 0;
  uint64_t next_id_ = 1;
  bool ended_ = false;
  std::unique_ptr<Session> session_;
};

// "ok" for a success, else the error code.
std::string code_of(const nlohmann::json& response);
// The envelopes as the dispatcher writes them.
nlohmann::json success(uint64_t id, nlohmann::json result = nlohmann::json::object());
nlohmann::json failure(uint64_t id, std::string_view code);

}  // namespace qf::test
