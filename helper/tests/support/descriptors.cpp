/*
 * Creates pipes and socket pairs and then sets close-on-exec on both ends, plus O_NONBLOCK when
 * asked, through fcntl. If setting any flag fails, finish closes both new descriptors, so the
 * caller's array is written only when everything succeeded.
 */
#include "support/descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qf::test {
namespace {

bool set_flags(const int ends[2], bool nonblocking) {
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0) return false;
    // The current status flags are read with F_GETFL and O_NONBLOCK is or-ed in, so other flags
    // are kept.
    if (nonblocking && ::fcntl(ends[i], F_SETFL, ::fcntl(ends[i], F_GETFL) | O_NONBLOCK) != 0) {
      return false;
    }
  }
  return true;
}

bool finish(int made[2], int ends[2], bool nonblocking) {
  if (!set_flags(made, nonblocking)) {
    ::close(made[0]);
    ::close(made[1]);
    return false;
  }
  ends[0] = made[0];
  ends[1] = made[1];
  return true;
}

}  // namespace

bool make_pipe(int ends[2], bool nonblocking) {
  int made[2];
  if (::pipe(made) != 0) return false;
  return finish(made, ends, nonblocking);
}

bool make_socket_pair(int ends[2], bool nonblocking) {
  int made[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, made) != 0) return false;
  return finish(made, ends, nonblocking);
}

}  // namespace qf::test
