// Linux: poll over the descriptor, the read end of a pipe that the stop signals' handler
// writes a byte to, and a pidfd of the parent, which becomes readable when the parent ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/wait/interruptible_wait.h"

namespace qf {
namespace {

// The write end of the stop signals' pipe, for the handler; -1 until the pipe exists.
std::atomic<int> g_signal_pipe_write{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The read end of the stop signals' pipe, made once for the life of the process; -1 when the
// system refused it.
int signal_pipe_read_end() {
  static const int read_end = [] {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    g_signal_pipe_write.store(ends[1]);
    return ends[0];
  }();
  return read_end;
}

void drain(int fd) {
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

// -1 where the kernel has no pidfd_open (before Linux 5.3) or refuses it.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

void wake_for_stop_signal() noexcept {
  const int saved_errno = errno;
  const int fd = g_signal_pipe_write.load();
  if (fd >= 0) {
    const char byte = 1;
    (void)!::write(fd, &byte, 1);  // a full pipe already holds a wake-up
  }
  errno = saved_errno;
}

struct InterruptibleWait::Watch {
  int signal_pipe = -1;
  int parent = -1;  // pidfd
};

InterruptibleWait::InterruptibleWait(const std::atomic<bool>* stop, pid_t parent_pid)
    : stop_(stop), parent_pid_(parent_pid), watch_(std::make_unique<Watch>()) {
  watch_->signal_pipe = signal_pipe_read_end();
  // Older wake-ups are spent: a stop signal sets the stop flag before it writes, and every
  // wait looks at the flag before it blocks.
  if (watch_->signal_pipe >= 0) drain(watch_->signal_pipe);
  watch_->parent = open_pidfd(parent_pid);
}

InterruptibleWait::~InterruptibleWait() {
  if (watch_->parent >= 0) ::close(watch_->parent);
}

WaitEnd InterruptibleWait::block(int fd, WaitFor what) {
  const short events = what == WaitFor::readable ? POLLIN : POLLOUT;
  // poll skips the entries whose descriptor is -1.
  pollfd watched[3] = {
      {fd, events, 0}, {watch_->signal_pipe, POLLIN, 0}, {watch_->parent, POLLIN, 0}};
  const bool everything_watched = watch_->signal_pipe >= 0 && watch_->parent >= 0;
  const int n = ::poll(watched, 3, everything_watched ? -1 : kFallbackWaitMs);
  if (n < 0) return errno == EINTR ? WaitEnd::ready : WaitEnd::stop;
  if (watched[1].revents != 0 || watched[2].revents != 0) return WaitEnd::stop;
  return WaitEnd::ready;
}

}  // namespace qf
