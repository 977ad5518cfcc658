#include "time_limit.h"

#include <cmath>
#include <cstdint>

namespace tollbeck {

double effective_time_limit_ms(std::optional<double> requested_ms) {
  // NaN fails the comparison and so keeps the default.
  if (!requested_ms || !(*requested_ms > 0.0)) return default_time_limit_ms;
  return std::fmin(*requested_ms, max_time_limit_ms);
}

std::chrono::nanoseconds time_limit_duration(double time_limit_ms) {
  return std::chrono::nanoseconds(static_cast<std::int64_t>(time_limit_ms * 1000000.0));
}

}  // namespace tollbeck
