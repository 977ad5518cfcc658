// Quartz Event Services: event sources and the events quillfern builds. An event records
// what the event log reports once it is posted (event_posting.cpp). As on a Mac, new events
// sit at the current pointer location unless they are made at a point, and a new event is
// how the location is read: a posted move may show only after a few reads (the desktop's
// pointer_lag_reads).
#include <cstdarg>

#include "standin/cf_checked.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"
#include "standin/hooks.h"
#include "standin/utf_conversion.h"

using namespace standin;

namespace {

CGEventObject* event_of(CGEventRef event, const char* call) {
  return checked_object<CGEventObject>(event, CFKind::event, call);
}

void check_source(CGEventSourceRef source, const char* call) {
  if (source != nullptr) checked_object<CGEventSourceObject>(source, CFKind::event_source, call);
}

// A new event of `type` at the pointer, or NULL when event creation is made to fail.
CGEventObject* new_event(CGEventType type) {
  refresh_desktop_from_file();
  if (desktop().faults.event) return nullptr;
  auto* event = new CGEventObject();
  event->event.type = type;
  event->event.x = desktop().pointer.x;
  event->event.y = desktop().pointer.y;
  return event;
}

CGEventRef ref_to(CGEventObject* event) {
  return event == nullptr ? nullptr
                          : static_cast<CGEventRef>(const_cast<void*>(ref_of(event)));
}

// The button number a mouse event carries: the button argument counts only for the "other"
// button types, as on a Mac; left and right types name their own button.
int64_t button_of(CGEventType type, CGMouseButton button) {
  switch (type) {
    case kCGEventLeftMouseDown:
    case kCGEventLeftMouseUp:
    case kCGEventLeftMouseDragged:
    case kCGEventMouseMoved:
      return kCGMouseButtonLeft;
    case kCGEventRightMouseDown:
    case kCGEventRightMouseUp:
    case kCGEventRightMouseDragged:
      return kCGMouseButtonRight;
    default:
      return button;
  }
}

}  // namespace

extern "C" {

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID) {
  refresh_desktop_from_file();
  if (desktop().faults.event_source) return nullptr;
  return static_cast<CGEventSourceRef>(const_cast<void*>(ref_of(new CGEventSourceObject(stateID))));
}

// The way a program reads the pointer location: a move still on its way may land here.
CGEventRef CGEventCreate(CGEventSourceRef source) {
  check_source(source, "CGEventCreate");
  refresh_desktop_from_file();
  if (!desktop().faults.event) note_pointer_read();
  return ref_to(new_event(kCGEventNull));
}

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source, CGEventType mouseType,
                                   CGPoint mouseCursorPosition, CGMouseButton mouseButton) {
  check_source(source, "CGEventCreateMouseEvent");
  CGEventObject* event = new_event(mouseType);
  if (event != nullptr) {
    event->event.x = mouseCursorPosition.x;
    event->event.y = mouseCursorPosition.y;
    event->event.button = button_of(mouseType, mouseButton);
  }
  return ref_to(event);
}

CGEventRef CGEventCreateScrollWheelEvent(CGEventSourceRef source, CGScrollEventUnit,
                                         uint32_t wheelCount, int32_t wheel1, ...) {
  check_source(source, "CGEventCreateScrollWheelEvent");
  if (wheelCount < 1 || wheelCount > 3) return nullptr;  // a Mac refuses other counts too
  // The further wheels follow as int32_t arguments, as many as wheelCount says.
  int32_t wheel2 = 0;
  if (wheelCount >= 2) {
    va_list wheels;
    va_start(wheels, wheel1);
    wheel2 = va_arg(wheels, int32_t);
    va_end(wheels);
  }
  CGEventObject* event = new_event(kCGEventScrollWheel);
  if (event != nullptr) event->event.wheel = std::array<int32_t, 2>{wheel1, wheelCount >= 2 ? wheel2 : 0};
  return ref_to(event);
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown) {
  check_source(source, "CGEventCreateKeyboardEvent");
  CGEventObject* event = new_event(keyDown ? kCGEventKeyDown : kCGEventKeyUp);
  if (event != nullptr) event->event.keycode = virtualKey;
  return ref_to(event);
}

CGPoint CGEventGetLocation(CGEventRef event) {
  const PostedEvent& e = event_of(event, "CGEventGetLocation")->event;
  return CGPointMake(e.x, e.y);
}

void CGEventSetLocation(CGEventRef event, CGPoint location) {
  PostedEvent& e = event_of(event, "CGEventSetLocation")->event;
  e.x = location.x;
  e.y = location.y;
}

CGEventFlags CGEventGetFlags(CGEventRef event) {
  return event_of(event, "CGEventGetFlags")->event.flags;
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
  event_of(event, "CGEventSetFlags")->event.flags = flags;
}

void CGEventKeyboardSetUnicodeString(CGEventRef event, UniCharCount stringLength,
                                     const UniChar* unicodeString) {
  CGEventObject* object = event_of(event, "CGEventKeyboardSetUnicodeString");
  if (stringLength > 0 && unicodeString == nullptr) {
    fatal("CGEventKeyboardSetUnicodeString: NULL string");
  }
  object->unicode.assign(reinterpret_cast<const char16_t*>(unicodeString), stringLength);
  object->event.text = utf8_of(object->unicode);
}

}  // extern "C"
