// The pointer's rules that hold on every platform (the pointer half of platform/input.h): the
// recheck every button and wheel event is preceded by, a click's press and release with its
// held button, a wheel's line steps, and the wait for a move to show where the pointer is
// read back. Each platform posts its own events and reads its own pointer; the two readings
// the recheck needs are declared here and defined by each platform.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/desktop_state.h"
#include "platform/event_guard.h"
#include "platform/input.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

// How long a move may take to show in the read-back location, and how often it is re-read.
inline constexpr uint64_t kPointerSettleLimitMs = 20;
inline constexpr uint64_t kPointerSettleIntervalNs = 2000000;

// Each platform's: where the pointer is now, in global desktop coordinates.
Result<DesktopPoint> pointer_desktop_location();
// Each platform's: the topmost window at a global desktop point; target_not_foreground when
// there is none.
Result<WindowKey> window_at_point(double x, double y);

// screen_locked first, then the desktop against the recorded one (topology_mismatch,
// foreground_changed), the window under the pointer (target_not_foreground) and the host's
// windows (host_denied), or the errors of the queries.
Status recheck_pointer_target(const HostIdentity& host, const PointerDesktopState& recorded,
                              uint64_t expected_window);

// Reads the pointer back with `read()`, a move having just been posted, until `arrived` holds
// for the location or the settle limit has passed: the window system applies a move a little
// after its post returns. Gives the last location read, which the caller judges.
template <typename Read, typename Arrived>
auto settle_pointer(Read&& read, Arrived&& arrived) -> decltype(read()) {
  const timespec posted = uptime_now();
  while (true) {
    auto location = read();
    QF_TRY(location);
    if (arrived(*location) || elapsed_ms(posted, uptime_now()) >= kPointerSettleLimitMs) {
      return location;
    }
    pause_ns(kPointerSettleIntervalNs);
  }
}

// A click's press, recheck and release, `post(down)` posting each of the two. The release
// goes out whatever happened since the press: a button is never left down because the
// desktop changed or the screen locked under it. The pair stays held only when the button
// went down and could not be let up; the next pointer action or the end of the open state
// releases it. The press's failure first, then the recheck's, then the release's.
template <typename Post>
Status press_and_release(HeldButtons& held, MouseButton button, const HostIdentity& host,
                         const PointerDesktopState& recorded, uint64_t expected_window,
                         Post&& post) {
  const std::size_t held_before = held.size();
  held.push_back(HeldButton{button});
  const Status pressed = post(true);
  const Status still_valid = recheck_pointer_target(host, recorded, expected_window);
  const Status released = post(false);
  if (released.ok() || !pressed.ok()) held.resize(held_before);

  if (!pressed.ok()) return pressed;
  if (!still_valid.ok()) return still_valid;
  return released;
}

// |delta| line steps of one wheel, the guard and a recheck before each; the first failure
// stops them. `post_step(sign)` posts one step with the sign of `delta`: a positive delta
// scrolls the content up/left, the wheel turning towards the user.
template <typename PostStep>
Status wheel_steps(int16_t delta, const HostIdentity& host, const PointerDesktopState& recorded,
                   uint64_t expected_window, const EventGuard& before_step,
                   PostStep&& post_step) {
  const int sign = delta > 0 ? 1 : -1;
  for (int i = 0; i < std::abs(static_cast<int>(delta)); ++i) {
    QF_TRY(ask(before_step));
    QF_TRY(recheck_pointer_target(host, recorded, expected_window));
    QF_TRY(post_step(sign));
  }
  return {};
}

}  // namespace qf
