// The system's own clock_gettime and nanosleep, reached from a source that does not include
// frameworks.h (whose macros send those names to the stand-in clock).
#pragma once

#include <time.h>

namespace standin {

int system_clock_gettime(clockid_t clock_id, struct timespec* tp) noexcept;
int system_nanosleep(const struct timespec* requested, struct timespec* remaining) noexcept;

}  // namespace standin
