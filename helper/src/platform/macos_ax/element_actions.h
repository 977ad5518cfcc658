// Element actions on the Mac (perform_element_action of platform/accessibility.h): carries
// out one action of a11y_act on the element of a snapshot node, found again from its locator
// in the target window. Press, increment, decrement, show_menu and scroll_to_visible go
// through the element's own accessibility actions, focus and set_value through its
// attributes, and scroll through line-unit wheel events at the element's centre: the window
// under that centre must be the target application's, with no window of the host in front of
// it; the pointer moves there (wheel events go where the pointer is), and before every wheel
// step the pointer must still be over that window. Nothing is performed, written or posted
// while the screen is locked. Posts no keyboard events. The platform's input failure is
// macos_action_failed (no event source or event).
#pragma once

#include "platform/accessibility.h"
