// HeldButtons: the mouse buttons a click has pressed and not yet released, as (release event
// type, mouse button number) pairs. Empty at rest; a click appends its pair just before the
// button goes down and removes it after the release has been posted, so that ending the open
// state can release anything a click left behind.
#pragma once

#include <cstdint>
#include <vector>

namespace qf {

struct HeldButton {
  uint32_t release_type = 0;  // CGEventType of the release
  uint32_t button = 0;        // CGMouseButton
  bool operator==(const HeldButton&) const = default;
};
using HeldButtons = std::vector<HeldButton>;

}  // namespace qf
