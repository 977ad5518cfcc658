// Rounding of the window server's and the display services' point values (doubles) to whole
// points: halves away from zero, saturating at the 64-bit range, not-a-number as 0. The one
// conversion used wherever a Quartz coordinate becomes an integer.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qf {

inline int64_t round_to_int64(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  // 2^63 is exactly representable; everything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (rounded >= kLimit) return std::numeric_limits<int64_t>::max();
  if (rounded <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

}  // namespace qf
