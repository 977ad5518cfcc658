// The time limit of one query: how a requested number of milliseconds becomes the wait.
// Pure; the reading of the JavaScript option lives in time_limit_option.h.
#pragma once

#include <chrono>
#include <optional>

namespace tollbeck {

inline constexpr double default_time_limit_ms = 2000.0;
inline constexpr double max_time_limit_ms = 30000.0;

// A requested value above 0 is used, capped at 30000; 0, a negative value, not-a-number or
// no value at all gives 2000. Fractions are kept (0.5 waits half a millisecond).
double effective_time_limit_ms(std::optional<double> requested_ms);

// Milliseconds × 1000000 as whole nanoseconds; the limit is at most 30000 ms, so this fits.
std::chrono::nanoseconds time_limit_duration(double time_limit_ms);

}  // namespace tollbeck
