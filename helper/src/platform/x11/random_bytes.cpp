#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace qf {

// The kernel's generator; a short read only happens for very large requests or on a signal.
bool random_bytes(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t count = getrandom(bytes, size, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace qf
