/*
 * Sends lines to the host with a write loop that keeps going after partial writes until every byte
 * is out.
 */
#include "shim_send.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace perchlet {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void ShimSend(int fd, std::string_view message) {
  if (fd < 0) return;
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message);
  line.push_back('\n');
  // A failed send is not reported to the caller.
  write_all(fd, line);
}

}  // namespace perchlet
