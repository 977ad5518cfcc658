// The pointer events themselves: reading the pointer location, moving the pointer, and
// posting one mouse or scroll-wheel event at the HID event tap. Every event comes from its
// own fresh event source of the HID system state, released as soon as the event exists;
// every handle is released before these return. A source or event that cannot be created is
// macos_action_failed and nothing is posted.
#pragma once

#include <cstdint>

#include "platform/frameworks.h"
#include "protocol/result.h"

namespace qf {

// The current pointer location in global points, read from a new event.
Result<CGPoint> pointer_location();
// Within half a point of the target on both axes: the pointer may sit on the nearest pixel.
bool pointer_arrived(CGPoint location, CGPoint target);
Status post_mouse_event(CGEventType type, CGPoint location, CGMouseButton button);
// Posts a mouse-moved event to `target` and reads the location back. The window server
// applies a move a little after the post returns, so the location is re-read every 2 ms for
// up to 20 ms until it is within half a point of the target (the pointer may sit on the
// nearest pixel). Gives the last location read, which the caller judges: a click refuses a
// pointer that never arrived, a wheel step the window under wherever it is.
Result<CGPoint> move_pointer_to(CGPoint target);
// One line step of the two wheels (vertical, horizontal). A wheel event goes to the window
// under the pointer, wherever its location field says.
Status post_scroll_step(int32_t vertical, int32_t horizontal);

}  // namespace qf
