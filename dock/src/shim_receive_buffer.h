// The text received from the host that no line feed has ended yet, and the lines cut from
// it. A line of more than 4096 UTF-16 code units — ended or still open — means the host is
// not speaking the protocol, and ends the shim; whether it does never depends on how the
// bytes were split into reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shim_utf8.h"

namespace perchlet {

inline constexpr std::size_t kMaxLineUtf16Units = 4096;

// Why the shim stops listening to the host; kNone while it goes on.
enum class ShimEnd { kNone, kQuit, kHostClosed, kReadFailed, kOverflow };

// What one read from the host asks for, in the order received.
struct HostInput {
  std::vector<std::string> badge_labels;  // each a Dock tile label; empty removes the badge
  ShimEnd end = ShimEnd::kNone;
};

class ShimReceiveBuffer {
 public:
  // Takes one chunk of bytes as read from the socket. Lines after a "quit" or an overflow
  // are not looked at; once `end` is set the caller stops feeding the buffer.
  HostInput take(std::string_view chunk);

 private:
  Utf8StreamDecoder decoder_;
  std::string open_line_;         // valid UTF-8, no line feed
  std::size_t open_line_units_ = 0;
};

}  // namespace perchlet
