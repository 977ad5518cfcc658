// The Mac's uptime clock and pauses: CLOCK_UPTIME_RAW and nanosleep, through frameworks.h so
// that the stand-in desktop's clock can take their place.
#include "platform/clock.h"

#include <cerrno>

#include "platform/frameworks.h"

namespace qf {

timespec uptime_now() {
  timespec now{};
  clock_gettime(CLOCK_UPTIME_RAW, &now);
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
