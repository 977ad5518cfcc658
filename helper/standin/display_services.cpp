// Quartz Display Services over the desktop's displays, in the order they are listed.
#include <algorithm>

#include "standin/desktop.h"
#include "standin/hooks.h"

using namespace standin;

extern "C" {

CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* activeDisplays,
                               uint32_t* displayCount) {
  refresh_desktop_from_file();
  ++call_counts().display_list;
  if (displayCount == nullptr || desktop().faults.display_list) return kCGErrorFailure;
  const auto& displays = desktop().displays;
  const auto available =
      desktop().faults.display_count_zero ? 0u : static_cast<uint32_t>(displays.size());
  if (activeDisplays == nullptr) {
    *displayCount = available;
    return kCGErrorSuccess;
  }
  const uint32_t n = std::min(maxDisplays, available);
  for (uint32_t i = 0; i < n; ++i) activeDisplays[i] = displays[i].id;
  *displayCount = n;
  return kCGErrorSuccess;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
  refresh_desktop_from_file();
  for (const Display& d : desktop().displays) {
    if (d.id == display) return CGRect{{d.x, d.y}, {d.width, d.height}};
  }
  return CGRect{{0, 0}, {0, 0}};  // an unknown display: the empty rectangle, as on a Mac
}

}  // extern "C"
