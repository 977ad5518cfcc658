/*
 * Builds the desktop records and their JSON forms. topology_of turns platform display areas into a
 * DesktopTopology relative to the union's top-left corner, refusing any layout whose values do not
 * fit the records' integer fields. desktop_state_of then drops the origin to form the comparable
 * DesktopState, which desktop_state_json writes with explicit nulls for an absent generation or
 * foreground.
 */
#include "protocol/desktop_records.h"

#include <algorithm>
#include <limits>

namespace qf {

DesktopState desktop_state_of(const DesktopTopology& topology,
                              std::optional<WindowKey> foreground) {
  return DesktopState{topology.monitors, topology.generation, topology.root_width,
                      topology.root_height, std::move(foreground)};
}

nlohmann::json window_key_json(const WindowKey& key) {
  nlohmann::json out = nlohmann::json::object();
  // An absent pid is written as an explicit null, never left out.
  out["pid"] = key.pid ? nlohmann::json(*key.pid) : nlohmann::json(nullptr);
  out["window"] = key.window;
  return out;
}

nlohmann::json desktop_state_json(const DesktopState& state) {
  nlohmann::json monitors = nlohmann::json::array();
  for (const DisplayRect& rect : state.monitors) {
    monitors.push_back({{"height", rect.height}, {"width", rect.width},
                        {"x", rect.x}, {"y", rect.y}});
  }
  nlohmann::json topology = nlohmann::json::object();
  topology["generation"] =
      state.generation ? nlohmann::json(*state.generation) : nlohmann::json(nullptr);
  topology["monitors"] = std::move(monitors);
  topology["root_height"] = state.root_height;
  topology["root_width"] = state.root_width;

  nlohmann::json out = nlohmann::json::object();
  out["foreground"] =
      state.foreground ? window_key_json(*state.foreground) : nlohmann::json(nullptr);
  out["topology"] = std::move(topology);
  return out;
}

namespace {

bool fits_int16(int64_t value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

bool fits_int32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

// Finds the smallest x and y over all displays, then places each display relative to them.
// Displays at (-1920, 0) 1920x1080 and (0, 0) 2560x1440 give origin (-1920, 0), rects (0, 0, 1920,
// 1080) and (1920, 0, 2560, 1440), and a root of 4480x1440.
std::optional<DesktopTopology> topology_of(const std::vector<DisplayArea>& displays) {
  if (displays.empty()) return std::nullopt;
  int64_t origin_x = displays.front().x;
  int64_t origin_y = displays.front().y;
  for (const DisplayArea& display : displays) {
    origin_x = std::min(origin_x, display.x);
    origin_y = std::min(origin_y, display.y);
  }
  // The origin is stored as int32_t, so a value outside that range refuses the whole layout.
  if (!fits_int32(origin_x) || !fits_int32(origin_y)) return std::nullopt;

  DesktopTopology topology;
  constexpr int64_t kMostSize = std::numeric_limits<uint16_t>::max();
  int64_t right = 0;
  int64_t bottom = 0;
  for (const DisplayArea& display : displays) {
    // Offsets are never negative; a subtraction that overflows is far beyond 16 bits anyway.
    int64_t dx = 0;
    int64_t dy = 0;
    // Offsets must fit int16_t and sizes must be at most 65535, the widths of DisplayRect's
    // fields; otherwise the whole layout is refused.
    if (__builtin_sub_overflow(display.x, origin_x, &dx) ||
        __builtin_sub_overflow(display.y, origin_y, &dy) || !fits_int16(dx) || !fits_int16(dy) ||
        display.width > kMostSize || display.height > kMostSize) {
      return std::nullopt;
    }
    topology.monitors.push_back(DisplayRect{static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                                            static_cast<uint16_t>(display.width),
                                            static_cast<uint16_t>(display.height)});
    // right and bottom track the union's far edges relative to the origin.
    right = std::max(right, dx + display.width);
    bottom = std::max(bottom, dy + display.height);
  }
  // The union's extent must fit the uint16_t root size; an offset of 30000 plus a width of 40000
  // gives 70000 and is refused.
  if (right > kMostSize || bottom > kMostSize) return std::nullopt;
  // Sorting by DisplayRect's ordering gives equal topologies for the same displays in any input
  // order.
  std::sort(topology.monitors.begin(), topology.monitors.end());
  topology.root_width = static_cast<uint16_t>(right);
  topology.root_height = static_cast<uint16_t>(bottom);
  topology.origin_x = static_cast<int32_t>(origin_x);
  topology.origin_y = static_cast<int32_t>(origin_y);
  return topology;
}

}  // namespace qf
