#include "platform/macos/pointer_events.h"

#include <cmath>

#include "diagnostics/request_counters.h"
#include "platform/macos/cf_ref.h"
#include "platform/pointer_rules.h"

namespace qf {
namespace {

// An event made by `create` from a fresh HID-state source; the source goes at once.
template <typename Create>
CFRef<CGEventRef> new_event(Create create) {
  const auto source =
      CFRef<CGEventSourceRef>::adopt(CGEventSourceCreate(kCGEventSourceStateHIDSystemState));
  if (!source) return {};
  return CFRef<CGEventRef>::adopt(create(source.get()));
}

}  // namespace

bool pointer_arrived(CGPoint location, CGPoint target) {
  return std::fabs(location.x - target.x) <= 0.5 && std::fabs(location.y - target.y) <= 0.5;
}

Result<CGPoint> pointer_location() {
  const CFRef<CGEventRef> event = new_event([](CGEventSourceRef source) {
    return CGEventCreate(source);
  });
  if (!event) return ErrorCode::macos_action_failed;
  return CGEventGetLocation(event.get());
}

Status post_mouse_event(CGEventType type, CGPoint location, CGMouseButton button) {
  const CFRef<CGEventRef> event = new_event([&](CGEventSourceRef source) {
    return CGEventCreateMouseEvent(source, type, location, button);
  });
  if (!event) return ErrorCode::macos_action_failed;
  CGEventPost(kCGHIDEventTap, event.get());
  count_event_posted();
  return {};
}

Result<CGPoint> move_pointer_to(CGPoint target) {
  QF_TRY(post_mouse_event(kCGEventMouseMoved, target, kCGMouseButtonLeft));
  return settle_pointer([] { return pointer_location(); },
                        [&](CGPoint location) { return pointer_arrived(location, target); });
}

// The variadic creator has been there since macOS 10.5; its fixed-arity twin only since 10.13.
// Both make the same event: line units, two wheels, vertical first.
Status post_scroll_step(int32_t vertical, int32_t horizontal) {
  const CFRef<CGEventRef> event = new_event([&](CGEventSourceRef source) {
    return CGEventCreateScrollWheelEvent(source, kCGScrollEventUnitLine, 2, vertical,
                                         horizontal);
  });
  if (!event) return ErrorCode::macos_action_failed;
  CGEventPost(kCGHIDEventTap, event.get());
  count_event_posted();
  return {};
}

}  // namespace qf
