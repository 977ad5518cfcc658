// Pointer event synthesis on the Mac (the pointer half of platform/input.h, and
// window_at_desktop_offset of platform/desktop_state.h): moves the pointer, clicks and
// scrolls on the user's desktop. Every event comes from a fresh event source of the HID
// system state. Below, the recheck every button and wheel event is preceded by.
#pragma once

#include <cstdint>

#include "platform/desktop_state.h"
#include "platform/event_guard.h"
#include "platform/input.h"
#include "protocol/desktop_records.h"
#include "protocol/geometry.h"
#include "protocol/host_identity.h"
#include "protocol/request.h"
#include "protocol/result.h"

namespace qf {

// screen_locked first, then the desktop against the recorded one (topology_mismatch,
// foreground_changed), the window under the pointer (target_not_foreground) and the host's
// windows (host_denied), or the errors of the queries.
Status recheck_pointer_target(const HostIdentity& host, const PointerDesktopState& recorded,
                              uint64_t expected_window);

}  // namespace qf
