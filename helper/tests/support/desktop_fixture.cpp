#include "support/desktop_fixture.h"

#include <optional>
#include <stdexcept>

#include "platform/clock.h"
#include "protocol/request_decoder.h"
#include "session/dispatch.h"
#include "session/open_requests.h"
#include "session/response_writer.h"

namespace qf::test {

void DesktopFixture::SetUp() {
  standin::reset_desktop();
  live_at_start_ = standin::live_objects();
  start_session();
}

void DesktopFixture::TearDown() {
  // The session is destroyed before the reset and the count, so objects it holds are released
  // before they are counted.
  session_.reset();
  standin::reset_desktop();
  EXPECT_EQ(standin::live_objects(), live_at_start_)
      << "CoreFoundation objects were left alive by the test";
}

void DesktopFixture::load_desktop(const nlohmann::json& description) {
  try {
    standin::load_desktop_json(description);
  } catch (const std::exception& error) {
    // FAIL records a fatal failure and returns from this helper only; the calling test goes on.
    FAIL() << "the test desktop does not load: " << error.what();
  }
}

void DesktopFixture::start_session(uint32_t host_pid) {
  // The session gets the host pid, the current uptime and a fixed pair of 64-bit values, so each
  // new session starts alike.
  session_ = std::make_unique<Session>(host_pid, uptime_now(),
                                       std::array<uint64_t, 2>{0x0123456789abcdefULL,
                                                               0xfedcba9876543210ULL});
  ended_ = false;
}

std::string DesktopFixture::send_text(std::string_view line) {
  const std::optional<Request> request = decode_request(line);
  if (!request) {
    // An undecodable line drops the pending interaction before the frame error, as the loop does.
    session_->drop_interaction();
    return frame_error_text(ErrorCode::invalid_request);
  }
  const Response response = dispatch(*session_, *request);
  // ended_ latches: once a response asked to end, it stays true until start_session.
  ended_ = ended_ || response.end;
  return response_text(response.value);
}

nlohmann::json DesktopFixture::call(std::string_view op, nlohmann::json members) {
  // Ids start at 1 and rise by one for each call on this fixture.
  const uint64_t id = next_id_++;
  members["op"] = op;
  members["id"] = id;
  nlohmann::json response = send_request(members);
  EXPECT_EQ(response["id"], id) << response.dump();
  return response;
}

void DesktopFixture::open_session() {
  const nlohmann::json hello = call("hello", {{"protocol", 1}});
  // ASSERT returns from open_session only, so a failed hello skips open.
  ASSERT_EQ(code_of(hello), "ok") << hello.dump();
  const nlohmann::json open = call("open");
  ASSERT_EQ(code_of(open), "ok") << open.dump();
}

void DesktopFixture::tear_down_session() { end_open_state(*session_); }

nlohmann::json DesktopFixture::events() { return events_since(0); }

// A first_index at or beyond the log size gives an empty array.
nlohmann::json DesktopFixture::events_since(std::size_t first_index) {
  nlohmann::json out = nlohmann::json::array();
  const auto& log = standin::posted_events();
  for (std::size_t i = first_index; i < log.size(); ++i) out.push_back(standin::event_json(log[i]));
  return out;
}

std::string code_of(const nlohmann::json& response) {
  // A missing "ok" counts as failure; a response with neither "ok" nor error.code gives a marker
  // string that equals no code.
  if (response.value("ok", false)) return "ok";
  if (response.contains("error") && response["error"].contains("code")) {
    return response["error"]["code"].get<std::string>();
  }
  return "<malformed response: " + response.dump() + ">";
}

nlohmann::json success(uint64_t id, nlohmann::json result) {
  return {{"id", id}, {"ok", true}, {"result", std::move(result)}};
}

nlohmann::json failure(uint64_t id, std::string_view code) {
  return {{"error", {{"code", code}}}, {"id", id}, {"ok", false}};
}

}  // namespace qf::test
