// Pure checks and computations on bindings, desktop states, image points, element actions,
// window queries and the choice of a window to raise. Nothing here touches the system or the
// session: each takes values and returns a result or one ErrorCode, so handlers can run them
// in a fixed order and stop at the first failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/desktop_records.h"
#include "protocol/request.h"
#include "protocol/result.h"

namespace qf {

// What frame_bind stores once its checks succeed.
struct FrameBinding {
  std::string binding_id;
  DesktopState desktop_state;
  ImageDimensions image;
  DisplayGeometry display;
  uint64_t topology_generation = 0;
  uint64_t epoch = 0;
  std::optional<WindowFrame> foreground_frame;  // of desktop_state's foreground, at the capture
};

// A desktop offset from the desktop origin.
struct ScreenPoint {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// One window that an activation by process and title may raise.
struct ActivationCandidate {
  std::optional<std::string> title;
  std::optional<std::string> app_name;
  std::optional<uint32_t> pid;
  uint64_t window_number = 0;
  int64_t area = 0;  // never negative
  bool stale = false;
  bool host_owned = false;
};

struct WindowQuery {
  std::optional<uint32_t> pid;
  std::optional<std::string> title;
};

Status validate_binding(const FrameBinding& binding);
Status validate_display(const DisplayGeometry& display, const DesktopState& state);
// binding's state first, then the fresh one: topology_mismatch before foreground_changed.
Status compare_desktop_state(const DesktopState& recorded, const DesktopState& fresh);
// compare_desktop_state, then the foreground window's frame: moved or resized is
// foreground_changed.
Status compare_pointer_desktop(const PointerDesktopState& recorded,
                               const PointerDesktopState& fresh);
Result<ScreenPoint> map_to_screen(const DisplayGeometry& display, double u, double v);
// Scroll steps within -10..10 and not both 0; shared by act's own Scroll.
Status validate_scroll_steps(int16_t delta_x, int16_t delta_y);
Status validate_element_action(const A11yAction& action);
Status validate_window_query(const WindowQuery& query);
std::optional<std::size_t> choose_activation_window(
    const std::vector<ActivationCandidate>& candidates, std::optional<uint32_t> pid,
    const std::vector<uint32_t>& ancestor_pids, const std::optional<std::string>& title,
    bool want_host_owned);

}  // namespace qf
