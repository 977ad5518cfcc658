/*
 * Implements the test host's helpers: a temporary directory, a listening Unix-domain socket, a
 * two-ended socket pair and a line reader with time limits. Every descriptor opened here goes
 * through close_on_exec, so a shim process started by the test inherits none of them.
 * LineReader::next and rest both draw on fill, which waits for readability and then reads once
 * into a buffer they share. A zero-byte or failed read marks the stream ended for good.
 */
#include "support/host_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace perchlet::testing {
namespace {

// Waits until `fd` is readable; false on time-out. Looks at least once, even with no
// patience left.
bool wait_readable(int fd, std::chrono::milliseconds patience) {
  // The deadline is fixed once, so retries after EINTR do not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    // A spent deadline clamps to a timeout of 0, so poll still looks once; for example, a patience
    // of 0 ms gives one non-waiting check.
    const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready > 0) return true;
    // When ready is 0 the call timed out and errno is not read. Only an interrupted poll loops.
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Descriptors of the test must not leak into the shim it starts: a copy of the host's end
// held by the shim would hide the host's close from it.
int close_on_exec(int fd) {
  // A failed socket call's -1 passes through unchanged, so callers still see the failure.
  if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace

TempDirectory::TempDirectory() {
  // mkdtemp rewrites the X's in place. On failure path_ stays empty and the destructor removes
  // nothing.
  char pattern[] = "/tmp/perchlet-XXXXXX";
  if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

TempDirectory::~TempDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

HostListener::HostListener(std::string path) : path_(std::move(path)) {
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // A path with no room left for a terminating NUL leaves fd_ at -1, so listening() is false.
  if (path_.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path_.data(), path_.size());
  fd_ = close_on_exec(socket(AF_UNIX, SOCK_STREAM, 0));
  if (fd_ < 0) return;
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd_, 4) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

HostListener::~HostListener() {
  if (fd_ >= 0) close(fd_);
  // The socket file is unlinked even if bind failed, so the path can be bound again.
  unlink(path_.c_str());
}

int HostListener::accept_one(std::chrono::milliseconds patience) {
  if (fd_ < 0 || !wait_readable(fd_, patience)) return -1;
  return close_on_exec(accept(fd_, nullptr, nullptr));
}

bool LineReader::fill(std::chrono::milliseconds patience) {
  if (ended_ || !wait_readable(fd_, patience)) return false;
  char chunk[4096];
  ssize_t received;
  do {
    received = read(fd_, chunk, sizeof chunk);
  } while (received < 0 && errno == EINTR);
  // Zero means the peer closed and negative means an error. Either way later fills return false
  // without reading.
  if (received <= 0) {
    ended_ = true;
    return false;
  }
  buffered_.append(chunk, static_cast<std::size_t>(received));
  return true;
}

std::optional<std::string> LineReader::next(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // For example, with "abc" buffered and no feed, searched becomes 3. After a fill of "d\nx" the
  // search starts at 3, finds the feed at 4 and returns "abcd".
  std::size_t searched = 0;  // bytes known to hold no line feed
  for (;;) {
    const std::size_t feed = buffered_.find('\n', searched);
    if (feed != std::string::npos) {
      std::string line = buffered_.substr(0, feed);
      buffered_.erase(0, feed + 1);
      return line;
    }
    searched = buffered_.size();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // On a time-out or at the end the partial line stays buffered, where rest can still return it.
    if (!fill(left)) return std::nullopt;
  }
}

std::string LineReader::rest(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The loop ends at the end of the stream or at the deadline, since fill is false on either.
  while (fill(std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now()))) {
  }
  std::string all = std::move(buffered_);
  // Clearing leaves the moved-from buffer in a known empty state.
  buffered_.clear();
  return all;
}

SocketPair::SocketPair() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0) {
    // If socketpair fails, both ends stay -1.
    shim = close_on_exec(ends[0]);
    host = close_on_exec(ends[1]);
  }
}

SocketPair::~SocketPair() {
  if (shim >= 0) close(shim);
  if (host >= 0) close(host);
}

std::string path_of_length(const std::string& base, std::size_t length) {
  std::string path = base + "/";
  // The padding is 's' bytes appended to a single name, not directories. With a 20-byte base and
  // length 104, 83 's' bytes follow the slash. A base already that long comes back unpadded.
  if (path.size() < length) path.append(length - path.size(), 's');
  return path;
}

}  // namespace perchlet::testing
