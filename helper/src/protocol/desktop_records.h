// Desktop records: what the desktop looked like when the host captured an image or took an
// accessibility snapshot. Plain values; reading them from the system lives in the platform
// layer, comparing them is compare_desktop_state (geometry.h).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace qf {

// A window of the window server. Equal when the numbers are equal and the pids are both
// absent or both present and equal.
struct WindowKey {
  std::optional<int32_t> pid;
  uint64_t window = 0;
  bool operator==(const WindowKey&) const = default;
};

// One active display relative to the top-left corner of the union of all displays.
// Ordered by x, then y, then width, then height.
struct DisplayRect {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  auto operator<=>(const DisplayRect&) const = default;
};

struct DesktopTopology {
  std::vector<DisplayRect> monitors;     // sorted ascending
  std::optional<uint32_t> generation;    // where the platform numbers its changes
  uint16_t root_width = 0;
  uint16_t root_height = 0;
  int32_t origin_x = 0;                  // smallest left edge, global points
  int32_t origin_y = 0;                  // smallest top edge, global points
};

// A display with area, in whole global points (or pixels), as the platform reports it.
struct DisplayArea {
  int64_t x = 0, y = 0, width = 0, height = 0;
};
// The topology of such displays (at least one): relative to the top-left corner of their
// union, sorted, without a generation. Nothing when it does not fit the records: an origin
// beyond 32 bits, an offset beyond 16, a size or the union's extent beyond 16 unsigned.
std::optional<DesktopTopology> topology_of(const std::vector<DisplayArea>& displays);

// A topology without its origin plus the foreground window: two readings that differ only in
// where the union of the displays begins are equal.
struct DesktopState {
  std::vector<DisplayRect> monitors;
  std::optional<uint32_t> generation;
  uint16_t root_width = 0;
  uint16_t root_height = 0;
  std::optional<WindowKey> foreground;
  bool operator==(const DesktopState&) const = default;
};

DesktopState desktop_state_of(const DesktopTopology& topology,
                              std::optional<WindowKey> foreground);

// Where a window lies, in points relative to the desktop origin (the top-left corner of the
// union of the displays), so that a desktop moving as a whole leaves it unchanged.
struct WindowFrame {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowFrame&) const = default;
};

// What the pointer road records with a capture and compares before every event: the desktop
// state and where its foreground window lies. A window moved or resized since the capture
// shows another spot under the image's point. The frame never goes on the wire.
struct PointerDesktopState {
  DesktopState state;
  std::optional<WindowFrame> foreground_frame;  // present whenever state.foreground is
  // Where the union of the displays begins, in global points: the host needs it to capture a
  // display's exact global rectangle. Like the desktop state it is no part of a comparison,
  // so a desktop moving as a whole stays the same desktop.
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  bool operator==(const PointerDesktopState& other) const {
    return state == other.state && foreground_frame == other.foreground_frame;
  }
};

// {"foreground": null | {"pid": n|null, "window": n},
//  "topology": {"generation": null|n, "monitors": [{height,width,x,y}...],
//               "root_height": n, "root_width": n}}
nlohmann::json desktop_state_json(const DesktopState& state);
nlohmann::json window_key_json(const WindowKey& key);

}  // namespace qf
