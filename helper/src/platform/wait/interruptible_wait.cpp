// The part of InterruptibleWait that every system shares: the checks before blocking.
#include "platform/wait/interruptible_wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qf {

bool parent_gone(pid_t parent_pid) {
  const pid_t now = ::getppid();
  return now == 1 || now != parent_pid;
}

bool may_block(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat status {};
  if (flags == -1 || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &status) != 0) return false;
  return !S_ISREG(status.st_mode);
}

WaitEnd InterruptibleWait::wait(int fd, WaitFor what) {
  // The watch on the parent was armed after the parent was first seen; looking again here
  // covers a parent that ended in between, before the watch could notice.
  if (stop_->load() || parent_gone(parent_pid_)) return WaitEnd::stop;
  const WaitEnd end = block(fd, what);
  // Any signal may cut the wait short; when it was a stop signal, the flag says so by now.
  return stop_->load() ? WaitEnd::stop : end;
}

}  // namespace qf
