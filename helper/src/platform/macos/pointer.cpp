// Pointer event synthesis on the Mac (the pointer half of platform/input.h, and
// window_at_desktop_offset of platform/desktop_state.h): moves the pointer, clicks and
// scrolls on the user's desktop, under the pointer's rules (platform/pointer_rules.h). Every
// event comes from a fresh event source of the HID system state.
#include <cstdlib>
#include <utility>

#include "diagnostics/refusal_details.h"
#include "platform/frameworks.h"
#include "platform/macos/pointer_events.h"
#include "platform/macos/system_state.h"
#include "platform/pointer_rules.h"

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
  return press_and_release(held, action.button, host, recorded, expected_window,
                           [&](bool down) {
                             return post_mouse_event(down ? button.press : button.release, at,
                                                     button.number);
                           });
}

Status scroll_wheel(int16_t delta, bool vertical, const HostIdentity& host,
                    const PointerDesktopState& recorded, uint64_t expected_window,
                    const EventGuard& before_step) {
  // Towards the user is a negative line step here.
  return wheel_steps(delta, host, recorded, expected_window, before_step, [&](int sign) {
    const int32_t step = -sign;
    return vertical ? post_scroll_step(step, 0) : post_scroll_step(0, step);
  });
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

Result<DesktopPoint> pointer_desktop_location() {
  auto location = pointer_location();
  QF_TRY(location);
  return DesktopPoint{location->x, location->y};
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
