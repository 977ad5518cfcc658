// The session's own requests and the checks every handler makes before it touches the
// desktop, through the real decoder and dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/request_decoder.h"
#include "session/dispatch.h"
#include "session/response_writer.h"
#include "session/session.h"

namespace qf {
namespace {

// The response is compared as exact text, so member order and spacing matter; the expected texts
// list members alphabetically.
struct Exchange {
  std::string request;
  std::string response;
};

// Each test gets a fresh Session, and the exchanges within a test run in order against it, so
// earlier requests set the state that later ones see.
class SessionRequests : public ::testing::Test {
 protected:
  // A line the decoder refuses returns "<undecodable>", which matches no expected response, so it
  // shows up as an ordinary mismatch. When end is given, it is overwritten with the response's end
  // flag.
  std::string send(const std::string& line, bool* end = nullptr) {
    const auto request = decode_request(line);
    if (!request) return "<undecodable>";
    const Response response = dispatch(session_, *request);
    if (end != nullptr) *end = response.end;
    return response_text(response.value);
  }
  // EXPECT lets every exchange run even after a mismatch, and the request line is added to the
  // failure message.
  void expect_exchanges(const std::vector<Exchange>& exchanges) {
    for (const Exchange& e : exchanges) EXPECT_EQ(send(e.request), e.response) << e.request;
  }

  Session session_{4242, timespec{0, 0}, {1, 2}};
};

// The successful hello envelope for id 1. The id digit is character 6 of {"id":1, which is why a
// later test replaces that one character to reuse it for id 3.
constexpr const char* kHelloResult =
    R"({"id":1,"ok":true,"result":{"features":["click","scroll","a11y","keys","capture","windows"],"max_frame_bytes":65536,"platform":"darwin-quartz","protocol":1,"protocol_name":"quillfern.v1"}})";

// A hello for protocol 2 is refused without completing the handshake, so hello with protocol 1
// still succeeds. A second successful hello is then refused with invalid_state.
TEST_F(SessionRequests, HelloOnceWithProtocolOne) {
  expect_exchanges({
      {R"({"op":"hello","id":4,"protocol":2})", R"({"error":{"code":"unsupported_protocol"},"id":4,"ok":false})"},
      {R"({"op":"hello","id":1,"protocol":1})", kHelloResult},
      {R"({"op":"hello","id":1,"protocol":1})", R"({"error":{"code":"invalid_state"},"id":1,"ok":false})"},
  });
}

// Before hello, both ops are refused. After hello with nothing pending, cancel succeeds and
// reports cancelled false.
TEST_F(SessionRequests, CancelAndPauseReportWhetherAnInteractionWasPending) {
  expect_exchanges({
      {R"({"op":"cancel","id":1})", R"({"error":{"code":"invalid_state"},"id":1,"ok":false})"},
      {R"({"op":"pause","id":2})", R"({"error":{"code":"invalid_state"},"id":2,"ok":false})"},
      {R"({"op":"hello","id":3,"protocol":1})", std::string(kHelloResult).replace(6, 1, "3")},
      {R"({"op":"cancel","id":4})", R"({"id":4,"ok":true,"result":{"cancelled":false}})"},
  });
  // Each op gets a pending capture tied to the current epoch. Since each pass advances the epoch,
  // the record is rebuilt on every pass.
  for (const char* op : {"cancel", "pause"}) {
    session_.capture = CaptureRecord{"capture_0000000000000001_0000000000000000", {}, 15000,
                                     session_.epoch};
    // Read before the send, so that the check below proves exactly one increment per cancelled
    // interaction.
    const uint64_t epoch = session_.epoch;
    EXPECT_EQ(send(std::string(R"({"op":")") + op + R"(","id":5})"),
              R"({"id":5,"ok":true,"result":{"cancelled":true}})");
    EXPECT_FALSE(session_.capture);
    EXPECT_EQ(session_.epoch, epoch + 1);
  }
}

TEST_F(SessionRequests, CloseNeedsHelloAndEndsTheLoop) {
  // Starts as true so that the false seen after the refused close must have come from the
  // response.
  bool end = true;
  EXPECT_EQ(send(R"({"op":"close","id":1})", &end),
            R"({"error":{"code":"invalid_state"},"id":1,"ok":false})");
  EXPECT_FALSE(end);
  send(R"({"op":"hello","id":2,"protocol":1})");
  // A successful close returns an empty result and sets end, which tells the caller's loop to
  // stop.
  EXPECT_EQ(send(R"({"op":"close","id":3})", &end), R"({"id":3,"ok":true,"result":{}})");
  EXPECT_TRUE(end);
}

// Requests refused before any desktop call report the code of their first check.
TEST_F(SessionRequests, FirstChecksBeforeTheDesktop) {
  // Nothing here has said hello, yet the codes differ by op. act reports binding_missing, and the
  // tree-token ops report a11y_tree_missing. Argument checks on a11y_list_windows and
  // a11y_activate report invalid_request. An unknown window id reports window_stale, ahead of the
  // state check.
  const std::vector<Exchange> before_hello = {
      {R"({"op":"open","id":1})", R"({"error":{"code":"invalid_state"},"id":1,"ok":false})"},
      {R"({"op":"act","id":2,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,"action":{"kind":"click","button":"left"}})",
       R"({"error":{"code":"binding_missing"},"id":2,"ok":false})"},
      {R"({"op":"a11y_read","id":3,"tree_token":"a11y_x","node_ref":1})",
       R"({"error":{"code":"a11y_tree_missing"},"id":3,"ok":false})"},
      {R"({"op":"a11y_act","id":4,"tree_token":"a11y_x","node_ref":1,"action":{"kind":"press"}})",
       R"({"error":{"code":"a11y_tree_missing"},"id":4,"ok":false})"},
      {R"({"op":"a11y_key","id":5,"tree_token":"t","key":"a"})",
       R"({"error":{"code":"a11y_tree_missing"},"id":5,"ok":false})"},
      {R"({"op":"a11y_type","id":6,"tree_token":"t","text":"a"})",
       R"({"error":{"code":"a11y_tree_missing"},"id":6,"ok":false})"},
      {R"({"op":"a11y_menu","id":7,"tree_token":"t","path":["File"]})",
       R"({"error":{"code":"a11y_tree_missing"},"id":7,"ok":false})"},
      {R"({"op":"capture_window","id":8,"tree_token":"t"})",
       R"({"error":{"code":"a11y_tree_missing"},"id":8,"ok":false})"},
      {R"({"op":"capture_begin","id":9})", R"({"error":{"code":"invalid_state"},"id":9,"ok":false})"},
      {R"({"op":"frame_bind","id":10,"capture_token":"c","binding_id":"b","image":{"width":1,"height":1},"display":{"x":0,"y":0,"width":1,"height":1},"topology_generation":0})",
       R"({"error":{"code":"invalid_state"},"id":10,"ok":false})"},
      {R"({"op":"a11y_snapshot","id":11})", R"({"error":{"code":"invalid_state"},"id":11,"ok":false})"},
      {R"({"op":"a11y_snapshot","id":12,"expect_window_id":"window_0000000000000001"})",
       R"({"error":{"code":"window_stale"},"id":12,"ok":false})"},
      {R"({"op":"a11y_list_windows","id":13,"pid":0})", R"({"error":{"code":"invalid_request"},"id":13,"ok":false})"},
      {R"({"op":"a11y_list_windows","id":14,"title":"x"})", R"({"error":{"code":"invalid_request"},"id":14,"ok":false})"},
      {R"({"op":"a11y_list_windows","id":15})", R"({"error":{"code":"invalid_state"},"id":15,"ok":false})"},
      {R"({"op":"a11y_activate","id":16,"window_id":"window_1","title":"Notes"})",
       R"({"error":{"code":"invalid_request"},"id":16,"ok":false})"},
      {R"({"op":"a11y_activate","id":17,"window_id":"window_1","unique":true})",
       R"({"error":{"code":"invalid_request"},"id":17,"ok":false})"},
      {R"({"op":"a11y_activate","id":18})", R"({"error":{"code":"invalid_request"},"id":18,"ok":false})"},
      {R"({"op":"a11y_activate","id":19,"window_id":"window_0000000000000001"})",
       R"({"error":{"code":"window_stale"},"id":19,"ok":false})"},
      {R"({"op":"a11y_activate","id":20,"pid":42})", R"({"error":{"code":"invalid_state"},"id":20,"ok":false})"},
  };
  // All of these run against one session, so the count checked below is cumulative over the whole
  // list.
  expect_exchanges(before_hello);
  // capture_begin, both a11y_snapshot and the two a11y_activate whose arguments passed.
  EXPECT_EQ(session_.epoch, 5u);
}

// Setting hello_done directly skips the handshake. The planted binding carries id "b1" and
// generation 7.
TEST_F(SessionRequests, ActUsesItsBindingUpWhateverItsChecksFind) {
  session_.hello_done = true;
  session_.binding = FrameBinding{"b1", {}, {100, 100}, {0, 0, 100, 100}, 7, session_.epoch, {}};
  // Generation 8 does not match the binding's 7, so the request is refused with binding_mismatch.
  EXPECT_EQ(send(R"({"op":"act","id":1,"binding_id":"b1","topology_generation":8,"x":0,"y":0,"action":{"kind":"click","button":"left"}})"),
            R"({"error":{"code":"binding_mismatch"},"id":1,"ok":false})");
  EXPECT_FALSE(session_.binding);
  // The mismatch has already used up the binding, so even a request with the matching generation 7
  // now gets binding_missing.
  EXPECT_EQ(send(R"({"op":"act","id":2,"binding_id":"b1","topology_generation":7,"x":0,"y":0,"action":{"kind":"click","button":"left"}})"),
            R"({"error":{"code":"binding_missing"},"id":2,"ok":false})");
}

}  // namespace
}  // namespace qf
