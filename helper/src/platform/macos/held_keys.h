// HeldKeys: the keys a key down has pressed in an application and whose key up could not be
// made, as (pid, key code, flags). Empty at rest. A key left down repeats in its application
// and changes every later key there, so the keyboard tries the key up again before its next
// event and refuses new events while it cannot; the end of the open state tries once more.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frameworks.h"

namespace qf {

struct HeldKey {
  int32_t pid = 0;
  CGKeyCode code = 0;
  CGEventFlags flags = 0;
  bool operator==(const HeldKey&) const = default;
};
using HeldKeys = std::vector<HeldKey>;

}  // namespace qf
