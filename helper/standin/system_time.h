// The system's own clock_gettime and nanosleep, reached from a source that does not include
// frameworks.h (whose macros send those names to the stand-in clock).
#pragma once

#include <time.h>

namespace standin {

// The system's CLOCK_MONOTONIC and CLOCK_REALTIME (the stand-in's names carry the Mac's values).
int system_monotonic_time(struct timespec* tp) noexcept;
int system_wall_time(struct timespec* tp) noexcept;
int system_nanosleep(const struct timespec* requested, struct timespec* remaining) noexcept;

}  // namespace standin
