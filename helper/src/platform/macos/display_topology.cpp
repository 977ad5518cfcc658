// The active displays and the desktop topology built from them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/macos/rounding.h"
#include "platform/macos/system_state.h"

namespace qf {
Result<std::vector<ActiveDisplay>> active_displays() {
  uint32_t count = 0;
  if (CGGetActiveDisplayList(0, nullptr, &count) != kCGErrorSuccess || count == 0) {
    return ErrorCode::macos_display_unavailable;
  }
  std::vector<CGDirectDisplayID> ids(count);
  uint32_t filled = 0;
  if (CGGetActiveDisplayList(count, ids.data(), &filled) != kCGErrorSuccess || filled == 0) {
    return ErrorCode::macos_display_unavailable;
  }
  std::vector<ActiveDisplay> displays;
  for (uint32_t i = 0; i < std::min(count, filled); ++i) {
    displays.push_back(ActiveDisplay{ids[i], CGDisplayBounds(ids[i])});
  }
  return displays;
}

Result<DesktopTopology> desktop_topology() {
  auto displays = active_displays();
  QF_TRY(displays);

  std::vector<DisplayArea> kept;
  for (const ActiveDisplay& display : *displays) {
    const CGRect& b = display.bounds;
    if (!std::isfinite(b.origin.x) || !std::isfinite(b.origin.y) ||
        !std::isfinite(b.size.width) || !std::isfinite(b.size.height)) {
      return ErrorCode::macos_display_unavailable;
    }
    const int64_t width = round_to_int64(b.size.width);
    const int64_t height = round_to_int64(b.size.height);
    if (width <= 0 || height <= 0) continue;  // a display without area shows nothing
    kept.push_back({round_to_int64(b.origin.x), round_to_int64(b.origin.y), width, height});
  }
  // The display services keep no generation: the topology comes without one.
  std::optional<DesktopTopology> topology = topology_of(kept);
  if (!topology) return ErrorCode::macos_display_unavailable;
  return std::move(*topology);
}

Result<DesktopState> foreground_snapshot() {
  auto snapshot = pointer_desktop_snapshot();
  QF_TRY(snapshot);
  return std::move(snapshot->state);
}

Result<PointerDesktopState> pointer_desktop_snapshot() {
  auto topology = desktop_topology();
  QF_TRY(topology);
  auto row = foreground_window_row();
  QF_TRY(row);
  PointerDesktopState snapshot;
  if (*row) {
    const WindowServerRow& front = **row;
    snapshot.state = desktop_state_of(*topology, window_key_of(front));
    snapshot.foreground_frame = WindowFrame{front.x - topology->origin_x,
                                            front.y - topology->origin_y, front.width,
                                            front.height};
  } else {
    snapshot.state = desktop_state_of(*topology, std::nullopt);
  }
  snapshot.origin_x = topology->origin_x;
  snapshot.origin_y = topology->origin_y;
  return snapshot;
}

}  // namespace qf
