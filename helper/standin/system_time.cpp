// Must not include frameworks.h: here clock_gettime and nanosleep are the system's.
#include "standin/system_time.h"

namespace standin {

int system_clock_gettime(clockid_t clock_id, struct timespec* tp) noexcept {
  return ::clock_gettime(clock_id, tp);
}

int system_nanosleep(const struct timespec* requested, struct timespec* remaining) noexcept {
  return ::nanosleep(requested, remaining);
}

}  // namespace standin
