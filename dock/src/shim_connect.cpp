/*
 * Builds the host's address once and retries single connection attempts with a wait after each
 * failure; each attempt opens its own socket and closes it when it fails, so failed attempts leave
 * no descriptor open.
 */
#include "shim_connect.h"

#include <unistd.h>

#include <cstring>

namespace perchlet {
namespace {

// One attempt: a fresh socket, connected, or -1 with nothing left open.
int try_connect_once(const std::optional<sockaddr_un>& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (!address || connect(fd, reinterpret_cast<const sockaddr*>(&*address),
                          kSocketAddressLength) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<sockaddr_un> make_host_address(std::string_view path) {
  // A path of 104 bytes or more gives no address; connect_to_host still makes all 50 attempts, 5
  // seconds of waiting in all.
  if (path.size() > kMaxSocketPathBytes) return std::nullopt;
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

int connect_to_host(std::string_view path, const ShimClock& clock) {
  const std::optional<sockaddr_un> address = make_host_address(path);
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    const int fd = try_connect_once(address);
    if (fd >= 0) return fd;
    clock.sleep_microseconds(kConnectRetryMicroseconds);
  }
  return -1;
}

}  // namespace perchlet
