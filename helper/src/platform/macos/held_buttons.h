// HeldButtons: the mouse buttons a click has pressed and not yet released, as (release event
// type, mouse button number) pairs. Empty at rest; a click appends its pair just before the
// button goes down and removes it after the release has been posted, so that ending the open
// state can release anything a click left behind.
#pragma once

#include <vector>

#include "platform/frameworks.h"

namespace qf {

struct HeldButton {
  CGEventType release_type = kCGEventNull;
  CGMouseButton button = kCGMouseButtonLeft;
  bool operator==(const HeldButton&) const = default;
};
using HeldButtons = std::vector<HeldButton>;

}  // namespace qf
