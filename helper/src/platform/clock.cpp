/*
 * Timespec arithmetic, plus a sleep that resumes after interruption over a nanosleep-like call.
 */
#include "platform/clock.h"

#include <cerrno>
#include <limits>

namespace qf {

uint64_t elapsed_ms(const timespec& start, const timespec& now) {
  if (now.tv_sec < start.tv_sec ||
      (now.tv_sec == start.tv_sec && now.tv_nsec < start.tv_nsec)) {
    return 0;
  }
  // Example: start 1.9 s, now 3.1 s gives 2 s and -800000000 ns, borrowed to 1 s and 200000000 ns:
  // 1200 ms.
  int64_t seconds = static_cast<int64_t>(now.tv_sec) - static_cast<int64_t>(start.tv_sec);
  int64_t nanoseconds = static_cast<int64_t>(now.tv_nsec) - static_cast<int64_t>(start.tv_nsec);
  if (nanoseconds < 0) {
    seconds -= 1;
    nanoseconds += 1000000000;
  }
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const auto whole = static_cast<uint64_t>(seconds);
  const auto fraction = static_cast<uint64_t>(nanoseconds) / 1000000U;
  // Checked before multiplying, so the result never wraps.
  if (whole > (kMax - fraction) / 1000U) return kMax;
  return whole * 1000U + fraction;
}

void pause_ns_with(NanosleepCall sleep, uint64_t ns) {
  timespec remaining{static_cast<time_t>(ns / 1000000000ULL),
                     static_cast<long>(ns % 1000000000ULL)};
  while (true) {
    timespec requested = remaining;
    // On EINTR, remaining holds the unslept time and the loop sleeps it; any other failure
    // returns.
    if (sleep(&requested, &remaining) == 0 || errno != EINTR) return;
  }
}

}  // namespace qf
