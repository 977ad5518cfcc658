// The Mac's uptime clock and pauses: CLOCK_UPTIME_RAW and nanosleep, through frameworks.h so
// that the stand-in desktop's clock can take their place.
#include "platform/clock.h"

#include "platform/frameworks.h"

namespace qf {

timespec uptime_now() {
  timespec now{};
  clock_gettime(CLOCK_UPTIME_RAW, &now);
  return now;
}

void pause_ns(uint64_t ns) { pause_ns_with(nanosleep, ns); }

}  // namespace qf
