// FrameReader: splits the bytes of standard input into request lines. A frame is at most
// 65536 bytes before its "\n", a "\r" in front of the "\n" included; an over-long line is
// skipped up to its "\n" without ever holding more than 65536 bytes, and reported once.
// Pure: the frame loop hands it the chunks it reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qf {

inline constexpr std::size_t kMaxFrameBytes = 65536;

struct InputFrame {
  enum class Kind { line, too_large };
  Kind kind = Kind::line;
  std::string line;  // without "\n" and without one trailing "\r"
};

class FrameReader {
 public:
  // Consumes bytes of `chunk` from `position` on, up to and including the first "\n", and
  // returns the frame it completes; nullopt when the chunk ended in the middle of a line.
  std::optional<InputFrame> next(std::string_view chunk, std::size_t& position);
  // End of input: a partial line is dropped unanswered.
  void drop_partial();

 private:
  std::string line_;
  bool discarding_ = false;
};

}  // namespace qf
