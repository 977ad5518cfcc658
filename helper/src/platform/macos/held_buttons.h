// HeldButtons: the mouse buttons a click has pressed and not yet released, as (release event
// type, mouse button number) pairs. Empty at rest; a click appends its pair just before the
// button goes down and removes it after the release has been posted. A pair whose release
// could not be made stays: the next pointer action and the end of the open state try it
// again.
#pragma once

#include <vector>

#include "platform/frameworks.h"

namespace qf {

struct HeldButton {
  CGEventType release_type = kCGEventLeftMouseUp;
  CGMouseButton button = kCGMouseButtonLeft;
  bool operator==(const HeldButton&) const = default;
};
using HeldButtons = std::vector<HeldButton>;

}  // namespace qf
