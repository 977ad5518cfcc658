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

namespace {

// The variadic creator has been there since macOS 10.5; its fixed-arity twin only since 10.13.
// Both make the same event: line units, two wheels, vertical first.
Status post_scroll(int32_t vertical, int32_t horizontal, const CGPoint* location) {
  const CFRef<CGEventRef> event = new_event([&](CGEventSourceRef source) {
    return CGEventCreateScrollWheelEvent(source, kCGScrollEventUnitLine, 2, vertical,
                                         horizontal);
  });
  if (!event) return ErrorCode::macos_action_failed;
  if (location != nullptr) CGEventSetLocation(event.get(), *location);
  CGEventPost(kCGHIDEventTap, event.get());
  return {};
}

}  // namespace

Status post_scroll_step(int32_t vertical, int32_t horizontal) {
  return post_scroll(vertical, horizontal, nullptr);
}

Status post_scroll_step_at(CGPoint location, int32_t vertical, int32_t horizontal) {
  return post_scroll(vertical, horizontal, &location);
}

}  // namespace qf
