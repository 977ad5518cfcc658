// Must not include frameworks.h: here clock_gettime and nanosleep are the system's.
#include "standin/system_time.h"

namespace standin {

int system_monotonic_time(struct timespec* tp) noexcept { return ::clock_gettime(CLOCK_MONOTONIC, tp); }

int system_wall_time(struct timespec* tp) noexcept { return ::clock_gettime(CLOCK_REALTIME, tp); }

int system_nanosleep(const struct timespec* requested, struct timespec* remaining) noexcept {
  return ::nanosleep(requested, remaining);
}

}  // namespace standin
