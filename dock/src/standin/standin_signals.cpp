/*
 * Turns signals into atomic counts and a flag and wakes the poll loop with a byte on a nonblocking
 * pipe; the loop drains the pipe and takes the counts. install_signal_wakeup must come first, as
 * the pipe descriptors stay -1 until it runs.
 */
#include "standin_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace perchlet::standin {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free counters");
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need lock-free flags");

std::atomic<int> g_activations{0};
std::atomic<bool> g_terminate{false};
int g_wake_read = -1;
int g_wake_write = -1;

void on_signal(int signal_number) {
  const int saved_errno = errno;
  // SIGUSR1 and SIGUSR2 each count as one activation.
  if (signal_number == SIGTERM) {
    g_terminate.store(true);
  } else {
    g_activations.fetch_add(1);
  }
  const char byte = 0;
  if (write(g_wake_write, &byte, 1) < 0) {
    // A full pipe already holds a wake-up; nothing is lost.
  }
  errno = saved_errno;
}

// Nonblocking, so the handler's write never blocks on a full pipe and the drain loop ends once the
// pipe is empty.
bool make_nonblocking_cloexec(int fd) {
  const int status = fcntl(fd, F_GETFL);
  return status >= 0 && fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

int install_signal_wakeup() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  if (!make_nonblocking_cloexec(ends[0]) || !make_nonblocking_cloexec(ends[1])) {
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  g_wake_read = ends[0];
  g_wake_write = ends[1];

  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGTERM, SIGUSR1, SIGUSR2}) {
    sigaction(signal_number, &action, nullptr);
  }
  return g_wake_read;
}

PendingSignals take_pending_signals() {
  char drain[64];
  // Draining before reading the counters means a signal that lands after the drain leaves a byte
  // for the next poll.
  while (read(g_wake_read, drain, sizeof drain) > 0) {
  }
  PendingSignals pending;
  pending.activations = g_activations.exchange(0);
  pending.terminate = g_terminate.load();
  return pending;
}

}  // namespace perchlet::standin
