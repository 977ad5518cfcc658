// Pointer synthesis on X11, with the same checks before every event as on a Mac: the lock,
// the desktop against the capture's, the window under the pointer, the host's windows.
#include <cstdlib>
#include <utility>

#include "diagnostics/refusal_details.h"
#include "platform/desktop_state.h"
#include "platform/host_side.h"
#include "platform/input.h"
#include "platform/x11/connection.h"
#include "platform/x11/pointer_events.h"
#include "platform/x11/windows.h"

namespace qf {
namespace {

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

DesktopPoint global_point(const DesktopTopology& topology, ScreenPoint target) {
  return DesktopPoint{static_cast<double>(topology.origin_x) + target.x,
                      static_cast<double>(topology.origin_y) + target.y};
}

// screen_locked first, then the desktop against the recorded one, the window under the
// pointer and the host's windows.
Status recheck_pointer_target(const HostIdentity& host, const PointerDesktopState& recorded,
                              uint64_t expected_window) {
  // Behind a locked screen every other reading describes a desktop nobody sees.
  if (screen_locked()) return ErrorCode::screen_locked;
  auto fresh = pointer_desktop_snapshot();
  QF_TRY(fresh);
  QF_TRY(explained(compare_pointer_desktop(recorded, *fresh), "desktop",
                   [&] { return desktop_difference(recorded, *fresh); }));
  auto location = x11::pointer_location();
  QF_TRY(location);
  auto under_pointer = window_at_point(location->x, location->y);
  QF_TRY(under_pointer);
  if (under_pointer->window != expected_window) {
    return refused(ErrorCode::target_not_foreground, "window_under_pointer", [&] {
      return window_under_point(location->x, location->y, expected_window, *under_pointer);
    });
  }
  auto host_windows = host_window_numbers(host);
  QF_TRY(host_windows);
  return check_pointer_target(host, *under_pointer, fresh->state.foreground, *host_windows);
}

Status click(HeldButtons& held, const HostIdentity& host, const Click& action, DesktopPoint at,
             const PointerDesktopState& recorded, uint64_t expected_window) {
  const unsigned int number = x11::button_number(action.button);
  QF_TRY(recheck_pointer_target(host, recorded, expected_window));
  // The press and the release land where the pointer is; make sure that is still `at`.
  auto location = x11::pointer_location();
  QF_TRY(location);
  if (!x11::pointer_arrived(*location, at)) return ErrorCode::target_not_foreground;

  const std::size_t held_before = held.size();
  held.push_back(HeldButton{action.button});
  const Status pressed = x11::post_button(number, true);
  const Status still_valid = recheck_pointer_target(host, recorded, expected_window);
  // The release goes out whatever happened since the press: a button is never left down
  // because the desktop changed or the screen locked under it.
  const Status released = x11::post_button(number, false);
  if (released.ok() || !pressed.ok()) held.resize(held_before);

  if (!pressed.ok()) return pressed;
  if (!still_valid.ok()) return still_valid;
  return released;
}

Status scroll_wheel(int16_t delta, bool vertical, const HostIdentity& host,
                    const PointerDesktopState& recorded, uint64_t expected_window,
                    const EventGuard& before_step) {
  // A positive delta scrolls the content up/left: the wheel turns towards the user.
  const int step = delta > 0 ? 1 : -1;
  for (int i = 0; i < std::abs(static_cast<int>(delta)); ++i) {
    QF_TRY(ask(before_step));
    QF_TRY(recheck_pointer_target(host, recorded, expected_window));
    QF_TRY(vertical ? x11::post_wheel_step(step, 0) : x11::post_wheel_step(0, step));
  }
  return {};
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
