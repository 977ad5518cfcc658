// The uptime clock and pauses on Linux: CLOCK_MONOTONIC, which stops while the machine is
// suspended as the Mac's uptime clock does, and nanosleep.
#include "platform/clock.h"

#include <time.h>

namespace qf {

timespec uptime_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

void pause_ns(uint64_t ns) { pause_ns_with(nanosleep, ns); }

}  // namespace qf
