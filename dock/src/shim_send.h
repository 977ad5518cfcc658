// Writing one line to the host: the message, a line feed, every byte written. A write
// interrupted by a signal is repeated; a write that returns 0 or fails otherwise ends the
// send silently, because the host learns of a broken link through its own end. The caller
// ignores SIGPIPE so that a closed peer shows as a failed write.
#pragma once

#include <string_view>

namespace perchlet {

// Sends `message` and a line feed on `fd`; does nothing when `fd` is negative.
void ShimSend(int fd, std::string_view message);

// Writes all of `bytes` to `fd` under the same rules; false when the write ended early.
bool write_all(int fd, std::string_view bytes);

}  // namespace perchlet
