// Pointer event synthesis: moves the pointer, clicks and scrolls on the user's desktop. No
// button or wheel event is posted on trust: before every one the screen must be unlocked,
// and the desktop is read again: the displays, the foreground window (where it lies
// included) and the window under the pointer must still be the ones recorded for the host's
// capture, and none of them may belong to the host. Every event comes from a fresh event
// source of the HID system state.
#pragma once

#include <cstdint>

#include "platform/frameworks.h"
#include "platform/macos/event_guard.h"
#include "platform/macos/held_buttons.h"
#include "protocol/desktop_records.h"
#include "protocol/geometry.h"
#include "protocol/host_identity.h"
#include "protocol/request.h"
#include "protocol/result.h"

namespace qf {

// A move that arrived: the global point it aimed at and the window under the location read
// back there.
struct PointerArrival {
  CGPoint target;
  WindowKey under;
};

// The window under origin + offset; posts nothing.
Result<WindowKey> window_at_desktop_offset(ScreenPoint target);
// Moves the pointer to origin + offset and reports where it arrived; target_not_foreground
// when it never showed there.
Result<PointerArrival> move_pointer(ScreenPoint target);
// screen_locked first, then the desktop against the recorded one (topology_mismatch,
// foreground_changed), the window under the pointer (target_not_foreground) and the host's
// windows (host_denied), or the errors of the queries.
Status recheck_pointer_target(const HostIdentity& host, const PointerDesktopState& recorded,
                              uint64_t expected_window);
// A click at `at`, where the pointer arrived (press, recheck, release — the release is posted
// whatever the recheck found; both carry `at`, so a pointer moved meanwhile cannot take the
// click elsewhere), or a scroll (one line step per event, vertical first, `before_step` and a
// recheck before each).
Status perform_pointer_action(HeldButtons& held, const HostIdentity& host, const Action& action,
                              CGPoint at, const PointerDesktopState& recorded,
                              uint64_t expected_window, const EventGuard& before_step = {});
// Posts the release of every held button at the current pointer location. A release that
// cannot be made stays held: macos_action_failed then, and the next try posts it.
Status retry_held_releases(HeldButtons& held);
// The last try, when the open state ends: the list is empty afterwards whatever went out.
void release_held_buttons(HeldButtons& held);

}  // namespace qf
