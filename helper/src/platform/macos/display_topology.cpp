// The active displays and the desktop topology built from them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/macos/rounding.h"
#include "platform/macos/system_state.h"

namespace qf {
namespace {

bool fits_int16(int64_t value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

bool fits_int32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// A display in whole global points; width and height are above 0.
struct RoundedDisplay {
  int64_t x = 0, y = 0, width = 0, height = 0;
};

}  // namespace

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

  std::vector<RoundedDisplay> kept;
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
  if (kept.empty()) return ErrorCode::macos_display_unavailable;

  int64_t origin_x = kept.front().x;
  int64_t origin_y = kept.front().y;
  for (const RoundedDisplay& display : kept) {
    origin_x = std::min(origin_x, display.x);
    origin_y = std::min(origin_y, display.y);
  }
  if (!fits_int32(origin_x) || !fits_int32(origin_y)) {
    return ErrorCode::macos_display_unavailable;
  }

  DesktopTopology topology;
  int64_t right = 0;
  int64_t bottom = 0;
  for (const RoundedDisplay& display : kept) {
    // Offsets are never negative; a subtraction that overflows is far beyond 16 bits anyway.
    int64_t dx = 0;
    int64_t dy = 0;
    if (__builtin_sub_overflow(display.x, origin_x, &dx) ||
        __builtin_sub_overflow(display.y, origin_y, &dy) || !fits_int16(dx) || !fits_int16(dy) ||
        display.width > std::numeric_limits<uint16_t>::max() ||
        display.height > std::numeric_limits<uint16_t>::max()) {
      return ErrorCode::macos_display_unavailable;
    }
    topology.monitors.push_back(DisplayRect{static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                                            static_cast<uint16_t>(display.width),
                                            static_cast<uint16_t>(display.height)});
    right = std::max(right, dx + display.width);
    bottom = std::max(bottom, dy + display.height);
  }
  if (right > std::numeric_limits<uint16_t>::max() ||
      bottom > std::numeric_limits<uint16_t>::max()) {
    return ErrorCode::macos_display_unavailable;
  }
  std::sort(topology.monitors.begin(), topology.monitors.end());
  topology.root_width = static_cast<uint16_t>(right);
  topology.root_height = static_cast<uint16_t>(bottom);
  topology.origin_x = static_cast<int32_t>(origin_x);
  topology.origin_y = static_cast<int32_t>(origin_y);
  topology.generation = std::nullopt;  // the display services keep no generation
  return topology;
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
