// CLOCK_UPTIME_RAW of the stand-in: the system's monotonic clock plus an offset that only
// grows. The offset gains every rise of the desktop's clock_advance_ms and every virtual
// pause: with the virtual clock on (tests), nanosleep moves the offset instead of sleeping;
// off (the quillfern binary), it sleeps for real. The wall and monotonic clocks are the
// system's.
#include <cerrno>
#include <cstdint>

#include "standin/desktop.h"
#include "standin/hooks.h"
#include "standin/system_time.h"
#include "standin/uptime_clock.h"

namespace standin {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

struct ClockState {
  uint64_t offset_ns = 0;
  uint64_t advance_seen_ms = 0;  // the largest clock_advance_ms taken into the offset
  bool virtual_on = false;
};

ClockState& state() {
  static ClockState instance;
  return instance;
}

void take_desktop_advance() {
  const uint64_t advance = desktop().clock_advance_ms;
  if (advance > state().advance_seen_ms) {
    state().offset_ns += (advance - state().advance_seen_ms) * 1000000;
    state().advance_seen_ms = advance;
  }
}

bool valid(const timespec& t) { return t.tv_sec >= 0 && t.tv_nsec >= 0 && t.tv_nsec < kNanosPerSecond; }

}  // namespace

void forget_clock_advance() { state().advance_seen_ms = desktop().clock_advance_ms; }

void advance_clock_ms(uint64_t ms) { state().offset_ns += ms * 1000000; }

void set_virtual_clock(bool on) { state().virtual_on = on; }

uint64_t clock_offset_ns() {
  take_desktop_advance();
  return state().offset_ns;
}

}  // namespace standin

using namespace standin;

extern "C" int standin_clock_gettime(standin_clockid_t clock_id, struct timespec* tp) noexcept {
  switch (clock_id) {
    case standin_clock_realtime:
      return system_wall_time(tp);
    case standin_clock_monotonic:
      return system_monotonic_time(tp);
    case standin_clock_uptime_raw:
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  if (tp == nullptr) {
    errno = EFAULT;
    return -1;
  }
  try {
    refresh_desktop_from_file();
  } catch (...) {
    // A desktop that cannot be re-read keeps the previous one; the clock still answers.
  }
  timespec now{};
  if (system_monotonic_time(&now) != 0) return -1;
  const uint64_t offset = clock_offset_ns();
  const uint64_t total = static_cast<uint64_t>(now.tv_nsec) + offset % kNanosPerSecond;
  tp->tv_sec = now.tv_sec + static_cast<time_t>(offset / kNanosPerSecond + total / kNanosPerSecond);
  tp->tv_nsec = static_cast<long>(total % kNanosPerSecond);
  return 0;
}

extern "C" int standin_nanosleep(const struct timespec* requested, struct timespec*) {
  if (requested == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (!valid(*requested)) {
    errno = EINVAL;
    return -1;
  }
  if (state().virtual_on) {
    state().offset_ns += static_cast<uint64_t>(requested->tv_sec) * kNanosPerSecond +
                         static_cast<uint64_t>(requested->tv_nsec);
    return 0;
  }
  // The pauses of quillfern are short and fixed; a signal does not cut them short (the
  // caller's stop flag is looked at once the pause is over).
  timespec left = *requested;
  while (system_nanosleep(&left, &left) != 0) {
    if (errno != EINTR) return -1;
  }
  return 0;
}
