// The uptime clock and pauses on Linux: CLOCK_MONOTONIC, which stops while the machine is
// suspended as the Mac's uptime clock does, and nanosleep.
#include "platform/clock.h"

#include <cerrno>
#include <time.h>

namespace qf {

timespec uptime_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

void pause_ns(uint64_t ns) {
  timespec remaining{static_cast<time_t>(ns / 1000000000ULL),
                     static_cast<long>(ns % 1000000000ULL)};
  while (true) {
    timespec requested = remaining;
    if (nanosleep(&requested, &remaining) == 0 || errno != EINTR) return;
  }
}

}  // namespace qf
