/*
 * Reads once from the host's socket and feeds the bytes to the receive buffer; end of stream and
 * other hard errors become the shim's end reason.
 */
#include "shim_read.h"

#include <unistd.h>

#include <cerrno>

namespace perchlet {

HostInput read_host_input(int fd, ShimReceiveBuffer& buffer) {
  char chunk[kReadChunkBytes];
  const ssize_t received = read(fd, chunk, sizeof chunk);
  if (received == 0) return {{}, ShimEnd::kHostClosed};
  if (received < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return {{}, ShimEnd::kReadFailed};
  }
  return buffer.take(std::string_view(chunk, static_cast<std::size_t>(received)));
}

}  // namespace perchlet
