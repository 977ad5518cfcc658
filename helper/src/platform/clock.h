// The platform seam, time: the monotonic uptime clock and the fixed pauses of the system.
// Both are the platform's, so a simulated desktop can move time forward in tests instead of
// sleeping.
#pragma once

#include <cstdint>
#include <ctime>

namespace qf {

// The platform's uptime clock now (it does not run while the machine sleeps).
timespec uptime_now();
// Milliseconds from `start` to `now` (whole seconds * 1000 + nanoseconds / 1000000),
// saturating at 2^64 - 1; 0 when `now` is earlier than `start`.
uint64_t elapsed_ms(const timespec& start, const timespec& now);
// Sleeps the given time; an interrupted sleep resumes for the time that remains.
void pause_ns(uint64_t ns);
inline void pause_ms(uint64_t ms) { pause_ns(ms * 1000000ULL); }

// pause_ns for a platform whose sleep has nanosleep's contract: each platform passes its own,
// so that a simulated desktop's clock can take the sleep's place.
using NanosleepCall = int (*)(const timespec* requested, timespec* remaining);
void pause_ns_with(NanosleepCall sleep, uint64_t ns);

}  // namespace qf
