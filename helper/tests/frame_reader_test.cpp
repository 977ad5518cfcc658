/*
 * Tests FrameReader, which turns chunks of bytes into complete lines and refuses any line whose
 * bytes, counting a final carriage return, go past 65536. read_all feeds the reader slices of the
 * input with a position the reader moves forward, so one line can span many calls to next.
 * describe reduces the resulting frames to a short string for comparison. Each case runs under
 * four chunk sizes, from one byte to the whole input, and must give the same frames every time.
 */
#include "session/frame_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf {
namespace {

// Feeds the input in chunks of `chunk_size` and collects the frames in order.
std::vector<InputFrame> read_all(const std::string& input, std::size_t chunk_size) {
  // A single reader serves all chunks, because the partial line is kept inside it between calls.
  FrameReader reader;
  std::vector<InputFrame> frames;
  for (std::size_t start = 0; start < input.size(); start += chunk_size) {
    const std::string chunk = input.substr(start, chunk_size);
    std::size_t position = 0;
    // next moves `position` itself and returns a frame only when a newline closes a line. This
    // loop needs every call to move `position` forward, or it never ends.
    while (position < chunk.size()) {
      if (auto frame = reader.next(chunk, position)) frames.push_back(std::move(*frame));
    }
  }
  return frames;
}

std::string describe(const std::vector<InputFrame>& frames) {
  std::string out;
  for (const InputFrame& frame : frames) {
    // A too-large frame has no line to measure, so it prints as a tag; any other frame prints its
    // length, without the newline or the dropped carriage return.
    if (frame.kind == InputFrame::Kind::too_large) {
      out += "<too_large>";
    } else {
      out += '<';
      out += std::to_string(frame.line.size());
      out += '>';
    }
  }
  return out;
}

TEST(FrameReader, LimitCountsTheCarriageReturnAndSurvivesAnyChunking) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // "\r\n" gives an empty line because its carriage return is dropped; "unterminated" gives no
  // frame at all, since no newline closes it.
  const std::vector<Case> cases = {
      {std::string(65536, 'a') + "\n", "<65536>"},
      {std::string(65537, 'a') + "\n", "<too_large>"},
      {std::string(65536, 'a') + "\r\n", "<too_large>"},
      {std::string(65535, 'a') + "\r\n", "<65535>"},
      {"\n", "<0>"},
      {"\r\n", "<0>"},
      {"ab\r\r\n", "<3>"},  // only one trailing carriage return is dropped
      {std::string(200000, 'x') + "\nnext\n", "<too_large><4>"},
      {"one\ntwo\nthree\n", "<3><3><5>"},
      {"unterminated", ""},
  };
  for (const Case& c : cases) {
    // A chunk size of 1 separates CR from LF. 8192 divides 65536 exactly (8 × 8192), so the limit
    // falls on a chunk boundary. 7 does not divide it, so the limit falls inside a chunk.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{8192},
                                    c.input.size()}) {
      EXPECT_EQ(describe(read_all(c.input, chunk)), c.expected)
          << "input size " << c.input.size() << ", chunk " << chunk;
    }
  }
}

TEST(FrameReader, KeepsTheBytesOfTheLineExceptOneCarriageReturn) {
  const std::vector<InputFrame> frames = read_all("{\"a\":1}\r\nsecond line\n", 5);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].line, "{\"a\":1}");
  EXPECT_EQ(frames[1].line, "second line");
}

TEST(FrameReader, DroppingAPartialLineForgetsAnOverlongOneToo) {
  FrameReader reader;
  const std::string overlong(70000, 'x');
  std::size_t position = 0;
  // 70000 bytes with no newline give no frame, but the reader has now seen more than the limit.
  // drop_partial has to forget that as well, or the following "ok" would come back too_large.
  EXPECT_FALSE(reader.next(overlong, position));
  reader.drop_partial();
  const std::string next = "ok\n";
  position = 0;
  const auto frame = reader.next(next, position);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->kind, InputFrame::Kind::line);
  EXPECT_EQ(frame->line, "ok");
}

}  // namespace
}  // namespace qf
