// Pointer synthesis on X11, under the pointer's rules (platform/pointer_rules.h): the same
// checks before every event as on a Mac, the lock, the desktop against the capture's, the
// window under the pointer, the host's windows.
#include <utility>

#include "diagnostics/refusal_details.h"
#include "platform/desktop_state.h"
#include "platform/input.h"
#include "platform/pointer_rules.h"
#include "platform/x11/connection.h"
#include "platform/x11/pointer_events.h"
#include "platform/x11/windows.h"

namespace qf {

// The window under a root point, as the pointer checks compare it.
Result<WindowKey> window_at_point(double x, double y) {
  auto display = x11::connection();
  QF_TRY(display);
  auto clients = x11::client_windows(*display);
  QF_TRY(clients);
  std::optional<WindowKey> under =
      x11::window_under(*display, static_cast<int>(x), static_cast<int>(y), *clients);
  if (x11::connection_lost()) return ErrorCode::x11_unavailable;
  if (!under) return ErrorCode::target_not_foreground;
  return *under;
}

Result<DesktopPoint> pointer_desktop_location() { return x11::pointer_location(); }

namespace {

DesktopPoint global_point(const DesktopTopology& topology, ScreenPoint target) {
  return DesktopPoint{static_cast<double>(topology.origin_x) + target.x,
                      static_cast<double>(topology.origin_y) + target.y};
}

Status click(HeldButtons& held, const HostIdentity& host, const Click& action, DesktopPoint at,
             const PointerDesktopState& recorded, uint64_t expected_window) {
  const unsigned int number = x11::button_number(action.button);
  QF_TRY(recheck_pointer_target(host, recorded, expected_window));
  // The press and the release land where the pointer is; make sure that is still `at`.
  auto location = x11::pointer_location();
  QF_TRY(location);
  if (!x11::pointer_arrived(*location, at)) return ErrorCode::target_not_foreground;
  return press_and_release(held, action.button, host, recorded, expected_window,
                           [&](bool down) { return x11::post_button(number, down); });
}

Status scroll_wheel(int16_t delta, bool vertical, const HostIdentity& host,
                    const PointerDesktopState& recorded, uint64_t expected_window,
                    const EventGuard& before_step) {
  return wheel_steps(delta, host, recorded, expected_window, before_step, [&](int sign) {
    return vertical ? x11::post_wheel_step(sign, 0) : x11::post_wheel_step(0, sign);
  });
}

}  // namespace

Result<PointerArrival> move_pointer(ScreenPoint target) {
  auto topology = desktop_topology();
  QF_TRY(topology);
  const DesktopPoint aimed = global_point(*topology, target);
  auto location = x11::move_pointer_to(aimed);
  QF_TRY(location);
  if (!x11::pointer_arrived(*location, aimed)) {
    return refused(ErrorCode::target_not_foreground, "pointer_arrival", [&] {
      return pointer_short_of(target.x, target.y, location->x, location->y);
    });
  }
  auto under = window_at_point(location->x, location->y);
  QF_TRY(under);
  return PointerArrival{aimed, *under};
}

Status perform_pointer_action(HeldButtons& held, const HostIdentity& host, const Action& action,
                              DesktopPoint at, const PointerDesktopState& recorded,
                              uint64_t expected_window, const EventGuard& before_step) {
  if (const auto* press = std::get_if<Click>(&action)) {
    return click(held, host, *press, at, recorded, expected_window);
  }
  const auto* scroll = std::get_if<Scroll>(&action);
  if (scroll == nullptr) return ErrorCode::action_invalid;
  QF_TRY(scroll_wheel(scroll->delta_y, true, host, recorded, expected_window, before_step));
  return scroll_wheel(scroll->delta_x, false, host, recorded, expected_window, before_step);
}

Status retry_held_releases(HeldButtons& held) {
  HeldButtons still_held;
  for (const HeldButton& button : held) {
    if (!x11::post_button(x11::button_number(button.button), false).ok()) {
      still_held.push_back(button);
    }
  }
  held = std::move(still_held);
  return held.empty() ? Status() : Status(ErrorCode::x11_action_failed);
}

void release_held_buttons(HeldButtons& held) {
  (void)retry_held_releases(held);
  held.clear();
}

}  // namespace qf
