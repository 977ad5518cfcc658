// The pointer events themselves: reading the pointer location and posting one mouse or
// scroll-wheel event at the HID event tap. Every event comes from its own fresh event source
// of the HID system state, released as soon as the event exists; every handle is released
// before these return. A source or event that cannot be created is macos_action_failed and
// nothing is posted.
#pragma once

#include <cstdint>

#include "platform/frameworks.h"
#include "protocol/result.h"

namespace qf {

// The current pointer location in global points, read from a new event.
Result<CGPoint> pointer_location();
Status post_mouse_event(CGEventType type, CGPoint location, CGMouseButton button);
// One line step of the two wheels (vertical, horizontal), at the pointer location.
Status post_scroll_step(int32_t vertical, int32_t horizontal);
// The same step with the event's location field set to `location`.
Status post_scroll_step_at(CGPoint location, int32_t vertical, int32_t horizontal);

}  // namespace qf
