// Element actions: carries out one action of a11y_act on the element of a snapshot node,
// found again from its locator in the target window. Press, increment, decrement, show_menu
// and scroll_to_visible go through the element's own accessibility actions, focus and
// set_value through its attributes, and scroll through line-unit wheel events at the
// element's centre: the window under that centre must be the target application's, with no
// window of the host in front of it; the pointer moves there (wheel events go where the
// pointer is), and before every wheel step the pointer must still be over that window.
// Nothing is performed, written or posted while the screen is locked. Posts no keyboard
// events.
#pragma once

#include "platform/macos/event_guard.h"
#include "platform/macos_ax/node_locator.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/request.h"
#include "protocol/result.h"

namespace qf {

// ok, or: target_not_foreground, host_denied, a11y_action_failed (target window, element
// frame or the action itself), a11y_element_stale, a11y_element_ambiguous,
// a11y_action_unsupported (the element offers no such action or no AXValue),
// macos_action_failed (no event source or event), screen_locked, or the window list's
// error. A scroll asks `before_step` before the pointer moves and before each wheel step,
// and ends with its code.
Status perform_element_action(const HostIdentity& host, const WindowKey& target,
                              const NodeLocator& locator, const A11yAction& action,
                              const EventGuard& before_step = {});

}  // namespace qf
