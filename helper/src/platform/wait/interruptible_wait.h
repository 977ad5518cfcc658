// Waiting on standard input or output without polling. A wait lasts until its descriptor is
// ready, a stop signal arrives or the parent process ends, whichever comes first, and has no
// timeout of its own, so an idle quillfern does not wake at all. One implementation per
// system, chosen by the build: kqueue on macOS; on Linux poll over the descriptor, a pipe that
// the stop signals' handler writes to, and a pidfd of the parent.
//
// Where the parent or the signals cannot be watched (a kernel without pidfd_open, a kqueue
// that refuses a registration), a wait lasts at most kFallbackWaitMs and the parent is looked
// at again on the next one.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <memory>

namespace qf {

// The signals that end quillfern: each sets the stop flag and wakes a waiting
// InterruptibleWait.
inline constexpr std::array<int, 3> kStopSignals{SIGHUP, SIGINT, SIGTERM};

inline constexpr int kFallbackWaitMs = 10;

// For the stop signals' handler, after it has set the stop flag: ends a wait in progress or
// the next one. Async-signal-safe; keeps errno.
void wake_for_stop_signal() noexcept;

// The host counts as gone when the process was re-parented to launchd/init or to anyone else.
bool parent_gone(pid_t parent_pid);

// True for a blocking descriptor that is not a regular file (a terminal, a device): a read or
// write on it may sleep beyond the reach of a stop signal or the parent's end, so it is waited
// on first. Pipes and sockets are made non-blocking instead; regular files never sleep.
bool may_block(int fd);

enum class WaitFor { readable, writable };

enum class WaitEnd {
  ready,  // the descriptor is ready, or may be: try the read or write again
  stop,   // the stop flag is set, a stop signal arrived, the parent ended, or waiting failed
};

class InterruptibleWait {
 public:
  // Starts watching the parent and the stop signals at once. A parent that ended before this
  // is still noticed: every wait first compares getppid with `parent_pid`.
  InterruptibleWait(const std::atomic<bool>* stop, pid_t parent_pid);
  ~InterruptibleWait();
  InterruptibleWait(const InterruptibleWait&) = delete;
  InterruptibleWait& operator=(const InterruptibleWait&) = delete;

  WaitEnd wait(int fd, WaitFor what);

 private:
  struct Watch;  // what the system watches; one definition per system
  // The system's part of wait, once the stop flag and the parent have been looked at.
  WaitEnd block(int fd, WaitFor what);

  const std::atomic<bool>* stop_;
  pid_t parent_pid_;
  std::unique_ptr<Watch> watch_;
};

}  // namespace qf
