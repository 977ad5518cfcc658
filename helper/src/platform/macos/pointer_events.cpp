#include "platform/macos/pointer_events.h"

#include "platform/cf_ref.h"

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
  return {};
}

Status post_scroll_step(int32_t vertical, int32_t horizontal) {
  const CFRef<CGEventRef> event = new_event([&](CGEventSourceRef source) {
    return CGEventCreateScrollWheelEvent2(source, kCGScrollEventUnitLine, 2, vertical,
                                          horizontal, 0);
  });
  if (!event) return ErrorCode::macos_action_failed;
  CGEventPost(kCGHIDEventTap, event.get());
  return {};
}

}  // namespace qf
