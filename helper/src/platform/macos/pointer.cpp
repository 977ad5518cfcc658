#include "platform/macos/pointer.h"

#include <cstdlib>
#include <utility>

#include "diagnostics/refusal_details.h"
#include "platform/frameworks.h"
#include "platform/macos/pointer_events.h"
#include "platform/macos/system_state.h"

namespace qf {
namespace {

struct ButtonEvents {
  CGEventType press;
  CGEventType release;
  CGMouseButton number;
};

ButtonEvents button_events(MouseButton button) {
  switch (button) {
    case MouseButton::left:
      return {kCGEventLeftMouseDown, kCGEventLeftMouseUp, kCGMouseButtonLeft};
    case MouseButton::middle:
      return {kCGEventOtherMouseDown, kCGEventOtherMouseUp, kCGMouseButtonCenter};
    case MouseButton::right:
      return {kCGEventRightMouseDown, kCGEventRightMouseUp, kCGMouseButtonRight};
  }
  std::abort();  // every button is listed above
}

// The desktop offset as a global point of the current topology.
CGPoint global_point(const DesktopTopology& topology, ScreenPoint target) {
  return CGPointMake(static_cast<double>(topology.origin_x) + target.x,
                     static_cast<double>(topology.origin_y) + target.y);
}

Status click(HeldButtons& held, const HostIdentity& host, const Click& action, CGPoint at,
             const PointerDesktopState& recorded, uint64_t expected_window) {
  const ButtonEvents button = button_events(action.button);
  QF_TRY(recheck_pointer_target(host, recorded, expected_window));

  const std::size_t held_before = held.size();
  held.push_back(HeldButton{action.button});
  const Status pressed = post_mouse_event(button.press, at, button.number);
  const Status still_valid = recheck_pointer_target(host, recorded, expected_window);
  // The release goes out whatever happened since the press: a button is never left down
  // because the desktop changed or the screen locked under it.
  const Status released = post_mouse_event(button.release, at, button.number);
  // The pair stays held only when the button went down and could not be let up; the next
  // pointer action or the end of the open state releases it.
  if (released.ok() || !pressed.ok()) held.resize(held_before);

  if (!pressed.ok()) return pressed;
  if (!still_valid.ok()) return still_valid;
  return released;
}

// |delta| line steps of one wheel, the guard and a recheck before each; the first failure
// stops them.
Status scroll_wheel(int16_t delta, bool vertical, const HostIdentity& host,
                    const PointerDesktopState& recorded, uint64_t expected_window,
                    const EventGuard& before_step) {
  // A positive delta scrolls the content up/left: the wheel turns towards the user.
  const int32_t step = delta > 0 ? -1 : 1;
  for (int i = 0; i < std::abs(static_cast<int>(delta)); ++i) {
    QF_TRY(ask(before_step));
    QF_TRY(recheck_pointer_target(host, recorded, expected_window));
    QF_TRY(vertical ? post_scroll_step(step, 0) : post_scroll_step(0, step));
  }
  return {};
}

}  // namespace

Result<WindowKey> window_at_desktop_offset(ScreenPoint target) {
  auto topology = desktop_topology();
  QF_TRY(topology);
  const CGPoint point = global_point(*topology, target);
  return window_at_point(point.x, point.y);
}

Result<PointerArrival> move_pointer(ScreenPoint target) {
  auto topology = desktop_topology();
  QF_TRY(topology);
  const CGPoint aimed = global_point(*topology, target);
  // Where the pointer really is decides, not where it was sent: a pointer that has not
  // arrived leaves unknown what lies under it when the buttons go down.
  auto location = move_pointer_to(aimed);
  QF_TRY(location);
  if (!pointer_arrived(*location, aimed)) {
    return refused(ErrorCode::target_not_foreground, "pointer_arrival", [&] {
      return pointer_short_of(target.x, target.y, location->x, location->y);
    });
  }
  auto under = window_at_point(location->x, location->y);
  QF_TRY(under);
  return PointerArrival{DesktopPoint{aimed.x, aimed.y}, *under};
}

Status recheck_pointer_target(const HostIdentity& host, const PointerDesktopState& recorded,
                              uint64_t expected_window) {
  // First: behind a locked screen every other reading describes a desktop nobody sees.
  if (screen_locked()) return ErrorCode::screen_locked;
  auto fresh = pointer_desktop_snapshot();  // the origin takes no part in the comparison
  QF_TRY(fresh);
  QF_TRY(explained(compare_pointer_desktop(recorded, *fresh), "desktop",
                   [&] { return desktop_difference(recorded, *fresh); }));
  auto location = pointer_location();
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

Status perform_pointer_action(HeldButtons& held, const HostIdentity& host, const Action& action,
                              DesktopPoint at, const PointerDesktopState& recorded,
                              uint64_t expected_window, const EventGuard& before_step) {
  if (const auto* press = std::get_if<Click>(&action)) {
    return click(held, host, *press, CGPointMake(at.x, at.y), recorded, expected_window);
  }
  const auto* scroll = std::get_if<Scroll>(&action);
  if (scroll == nullptr) return ErrorCode::action_invalid;  // every action is one of the two
  QF_TRY(scroll_wheel(scroll->delta_y, true, host, recorded, expected_window, before_step));
  return scroll_wheel(scroll->delta_x, false, host, recorded, expected_window, before_step);
}

Status retry_held_releases(HeldButtons& held) {
  if (held.empty()) return {};
  auto location = pointer_location();
  QF_TRY(location);  // nowhere to post them yet: all stay held
  HeldButtons still_held;
  for (const HeldButton& held_button : held) {
    const ButtonEvents button = button_events(held_button.button);
    // An event that cannot be created keeps its button; the others still go out.
    if (!post_mouse_event(button.release, *location, button.number).ok()) {
      still_held.push_back(held_button);
    }
  }
  held = std::move(still_held);
  return held.empty() ? Status() : Status(ErrorCode::macos_action_failed);
}

void release_held_buttons(HeldButtons& held) {
  (void)retry_held_releases(held);
  held.clear();  // nothing comes after this try
}

}  // namespace qf
