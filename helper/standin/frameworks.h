// Stand-in declarations of the macOS platform subset that quillfern uses, with Apple's names,
// types, constants and signatures, so that the same product source compiles unchanged on a
// Mac (where helper/src/platform/frameworks.h includes the system headers instead) and on
// Linux (where these are implemented over the simulated desktop of desktop.h). Written from
// the public API documentation; nothing here is copied from a platform header.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>  // before the clock redirection below, so libc keeps its own names

#include "standin/accessibility_api.h"
#include "standin/core_foundation.h"
#include "standin/core_graphics.h"
#include "standin/system_services.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- the clocks
// On a Mac clockid_t is an enumeration, which an integer does not convert to, and
// CLOCK_UPTIME_RAW one of its values; here clock_gettime takes the same kind of enumeration,
// with the Mac's values. The uptime clock and every pause go through the stand-in clock,
// which tests move forward instead of sleeping; the wall and monotonic clocks are the system's.
typedef enum {
  standin_clock_realtime = 0,
  standin_clock_monotonic = 6,
  standin_clock_uptime_raw = 8,
} standin_clockid_t;
#undef CLOCK_REALTIME
#undef CLOCK_MONOTONIC
#define CLOCK_REALTIME standin_clock_realtime
#define CLOCK_MONOTONIC standin_clock_monotonic
#define CLOCK_UPTIME_RAW standin_clock_uptime_raw
#ifdef __cplusplus
int standin_clock_gettime(standin_clockid_t clock_id, struct timespec* tp) noexcept;
#else
int standin_clock_gettime(standin_clockid_t clock_id, struct timespec* tp);
#endif
int standin_nanosleep(const struct timespec* requested, struct timespec* remaining);
#define clock_gettime standin_clock_gettime
#define nanosleep standin_nanosleep

#ifdef __cplusplus
}  // extern "C"
#endif
