// Pointer event synthesis: moves the pointer, clicks and scrolls on the user's desktop. No
// button or wheel event is posted on trust: before every one the desktop is read again and
// the displays, the foreground window and the window under the pointer must still be the
// ones recorded for the host's capture, and none of them may belong to the host. Every event
// comes from a fresh event source of the HID system state.
#pragma once

#include <cstdint>

#include "platform/macos/held_buttons.h"
#include "protocol/desktop_records.h"
#include "protocol/geometry.h"
#include "protocol/host_identity.h"
#include "protocol/request.h"
#include "protocol/result.h"

namespace qf {

// The window under origin + offset; posts nothing.
Result<WindowKey> window_at_desktop_offset(ScreenPoint target);
// Moves the pointer to origin + offset and reports the window under the location read back.
Result<WindowKey> move_pointer(ScreenPoint target);
Status recheck_pointer_target(const HostIdentity& host, const DesktopState& recorded,
                              uint64_t expected_window);
// A click (press, recheck, release — the release is posted whatever the recheck found) or a
// scroll (one line step per event, vertical first, a recheck before each).
Status perform_pointer_action(HeldButtons& held, const HostIdentity& host, const Action& action,
                              const DesktopState& recorded, uint64_t expected_window);
// Posts the release of every held button at the current pointer location; empties the list.
void release_held_buttons(HeldButtons& held);

}  // namespace qf
