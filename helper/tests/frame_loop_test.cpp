// The frame loop in process, over files standing in for the host's pipes: exact bytes in,
// exact bytes out.
#include "session/frame_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "session/session.h"

namespace qf {
namespace {

// Each case gets a fresh session built the same way, so state left by one run, such as a finished
// hello, never reaches the next.
Session make_session() { return Session(4242, timespec{0, 0}, {1, 2}); }

// Runs the loop over `input` until it ends and returns everything it wrote.
std::string run_loop(Session& session, const std::string& input,
                     const std::atomic<bool>* stop = nullptr) {
  // Used when the caller passes no stop flag; it is static so the pointer handed to the loop stays
  // valid for the whole call.
  static const std::atomic<bool> never{false};
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  // The input is written whole, flushed and rewound before the loop starts, so the loop reads from
  // the first byte and reaches end of input after the last one.
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  std::rewind(in);
  // The loop gets only the raw descriptors of the two temporary files; the output file is rewound
  // and read back only after the loop returns.
  run_frame_loop(session, FrameLoopIo{fileno(in), fileno(out), stop ? stop : &never, getppid()});
  std::string written;
  std::rewind(out);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) written.append(buffer, n);
  std::fclose(in);
  std::fclose(out);
  return written;
}

// Frame-level refusals carry a null id, because no request was decoded from the line and there is
// no id to echo.
constexpr const char* kTooLarge = R"({"id":null,"ok":false,"error":{"code":"frame_too_large"}})" "\n";
constexpr const char* kInvalid = R"({"id":null,"ok":false,"error":{"code":"invalid_request"}})" "\n";

// A cancel before hello answers invalid_state with its id: proof that the line was decoded.
std::string padded_cancel(std::size_t total_bytes) {
  // Resizing pads the object with spaces, which JSON allows after a value, so the line reaches
  // `total_bytes` and still decodes as the same cancel. `total_bytes` must be at least the
  // object's 22 bytes, or resize cuts the object short.
  std::string line = R"({"op":"cancel","id":9})";
  line.resize(total_bytes, ' ');
  return line;
}
// The keys are in a different order from the frame errors above; the loop's output is compared
// byte for byte, so each expectation has to match its writer's key order.
constexpr const char* kCancelAnswer = R"({"error":{"code":"invalid_state"},"id":9,"ok":false})" "\n";

TEST(FrameLoop, AnswersEveryCompleteLineOnceAndInOrder) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // The carriage return counts toward the limit: 65536 bytes plus CR is 65537 and is refused,
  // while 65535 plus CR is 65536 and is answered.
  const std::vector<Case> cases = {
      {"exactly 65536 bytes", padded_cancel(65536) + "\n", kCancelAnswer},
      {"65537 bytes", padded_cancel(65537) + "\n", kTooLarge},
      {"65536 bytes and CR LF", padded_cancel(65536) + "\r\n", kTooLarge},
      {"65535 bytes and CR LF", padded_cancel(65535) + "\r\n", kCancelAnswer},
      {"overlong line then a normal one", std::string(200000, '{') + "\n" + padded_cancel(30) + "\n",
       std::string(kTooLarge) + kCancelAnswer},
      {"empty line", "\n", kInvalid},
      {"only CR", "\r\n", kInvalid},
      {"trailing garbage after the object", R"({"op":"hello","id":5,"protocol":1}x)" "\n", kInvalid},
      {"readable id on a bad op is not echoed", R"({"op":"nope","id":7})" "\n", kInvalid},
      {"partial last line is never answered", padded_cancel(30) + "\n" + R"({"op":"hel)",
       kCancelAnswer},
      {"two requests in one write",
       R"({"op":"hello","id":1,"protocol":1})" "\n" R"({"op":"cancel","id":2})" "\n",
       R"({"id":1,"ok":true,"result":{"features":["click","scroll","a11y","keys","capture","windows"],"max_frame_bytes":65536,"platform":"darwin-quartz","protocol":1,"protocol_name":"quillfern.v1"}})" "\n"
       R"({"id":2,"ok":true,"result":{"cancelled":false}})" "\n"},
  };
  for (const Case& c : cases) {
    Session session = make_session();
    EXPECT_EQ(run_loop(session, c.input), c.expected) << c.name;
  }
}

// The session is set up as it would be after a hello and a capture. A bad frame, whether
// unparsable or over the limit at 70000 bytes, must clear the capture, binding and tree, yet keep
// hello, epoch and token counter as they were.
TEST(FrameLoop, FrameErrorsDropTheInteractionButNotTheSession) {
  for (const std::string& bad_line : {std::string("not json"), std::string(70000, 'x')}) {
    Session session = make_session();
    session.hello_done = true;
    session.epoch = 3;
    session.token_counter = 5;
    session.capture = CaptureRecord{"capture_x", {}, 100, 3};
    session.binding = FrameBinding{};
    session.tree = TreeRecord{};
    run_loop(session, bad_line + "\n");
    EXPECT_FALSE(session.capture);
    EXPECT_FALSE(session.binding);
    EXPECT_FALSE(session.tree);
    EXPECT_TRUE(session.hello_done);
    EXPECT_EQ(session.epoch, 3u);
    EXPECT_EQ(session.token_counter, 5u);
  }
}

TEST(FrameLoop, CloseEndsTheLoopAfterItsResponse) {
  Session session = make_session();
  const std::string out = run_loop(
      session, R"({"op":"hello","id":1,"protocol":1})" "\n" R"({"op":"close","id":2})" "\n"
               R"({"op":"cancel","id":3})" "\n");
  EXPECT_NE(out.find(R"({"id":2,"ok":true,"result":{}})" "\n"), std::string::npos);
  // The cancel after close is already in the input, yet it is never answered: the loop stops
  // reading once close's response is written.
  EXPECT_EQ(out.find(R"("id":3)"), std::string::npos);
}

TEST(FrameLoop, AStopFlagSetBeforehandEndsItBeforeAnythingIsRead) {
  Session session = make_session();
  const std::atomic<bool> stop{true};
  // With the stop flag already set, nothing is read and nothing is written, not even the answer to
  // hello.
  EXPECT_EQ(run_loop(session, R"({"op":"hello","id":1,"protocol":1})" "\n", &stop), "");
}

}  // namespace
}  // namespace qf
