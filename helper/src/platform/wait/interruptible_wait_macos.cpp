// macOS: one kqueue watches the stop signals (EVFILT_SIGNAL, beside the sigaction handlers
// that set the stop flag) and the parent's exit (EVFILT_PROC with NOTE_EXIT) for as long as
// the wait exists; each wait adds its descriptor's filter for one occurrence, so that a
// descriptor that is ready in the other direction (one socket for input and output) does not
// wake it. A descriptor whose filter is refused is registered again with NOTE_LOWAT and a
// low-water mark of one byte, as some character devices want, before waiting falls back to
// short periods.
#include <poll.h>
#include <sys/event.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/wait/interruptible_wait.h"

namespace qf {
namespace {

bool watch_for(int queue, uintptr_t ident, int16_t filter, uint32_t fflags) {
  struct kevent change {};
  EV_SET(&change, ident, filter, EV_ADD, fflags, 0, nullptr);
  return ::kevent(queue, &change, 1, nullptr, 0, nullptr) == 0;
}

WaitEnd after_failure() { return errno == EINTR ? WaitEnd::ready : WaitEnd::stop; }

}  // namespace

// The kqueue sees the stop signals itself.
void wake_for_stop_signal() noexcept {}

struct InterruptibleWait::Watch {
  int queue = -1;
  bool everything_watched = false;  // signals and parent: a wait needs no time limit
};

InterruptibleWait::InterruptibleWait(const std::atomic<bool>* stop, pid_t parent_pid)
    : stop_(stop), parent_pid_(parent_pid), watch_(std::make_unique<Watch>()) {
  watch_->queue = ::kqueue();
  if (watch_->queue < 0) return;
  const int queue = watch_->queue;
  bool everything = true;
  for (const int signal_number : kStopSignals) {
    const auto ident = static_cast<uintptr_t>(signal_number);
    everything = watch_for(queue, ident, EVFILT_SIGNAL, 0) && everything;
  }
  const auto parent = static_cast<uintptr_t>(parent_pid);
  everything = watch_for(queue, parent, EVFILT_PROC, NOTE_EXIT) && everything;
  watch_->everything_watched = everything;
}

InterruptibleWait::~InterruptibleWait() {
  if (watch_->queue >= 0) ::close(watch_->queue);
}

WaitEnd InterruptibleWait::block(int fd, WaitFor what) {
  if (watch_->queue < 0) {  // no kqueue: the descriptor alone, for one fallback period
    pollfd one{fd, static_cast<short>(what == WaitFor::readable ? POLLIN : POLLOUT), 0};
    return ::poll(&one, 1, kFallbackWaitMs) < 0 ? after_failure() : WaitEnd::ready;
  }
  const timespec fallback{0, kFallbackWaitMs * 1000000L};
  const timespec* limit = watch_->everything_watched ? nullptr : &fallback;
  struct kevent change {};
  const auto ident = static_cast<uintptr_t>(fd);
  const int16_t filter = what == WaitFor::readable ? EVFILT_READ : EVFILT_WRITE;
  EV_SET(&change, ident, filter, EV_ADD | EV_ONESHOT, 0, 0, nullptr);
  struct kevent event {};
  int n = ::kevent(watch_->queue, &change, 1, &event, 1, limit);
  if (n > 0 && (event.flags & EV_ERROR) != 0 && event.ident == ident) {
    // Some character devices, terminals among them, take the filter only with an explicit
    // low-water mark of one byte.
    EV_SET(&change, ident, filter, EV_ADD | EV_ONESHOT, NOTE_LOWAT, 1, nullptr);
    n = ::kevent(watch_->queue, &change, 1, &event, 1, limit);
  }
  if (n > 0 && (event.flags & EV_ERROR) != 0) {
    // kqueue does not serve every kind of descriptor: wait for the signals and the parent
    // alone, one fallback period, and let the caller try the descriptor again.
    n = ::kevent(watch_->queue, nullptr, 0, &event, 1, &fallback);
  }
  if (n < 0) return after_failure();
  if (n > 0 && (event.filter == EVFILT_SIGNAL || event.filter == EVFILT_PROC)) return WaitEnd::stop;
  return WaitEnd::ready;
}

}  // namespace qf
