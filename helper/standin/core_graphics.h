// Stand-in declarations of the CoreGraphics subset quillfern uses: geometry, Quartz Display,
// Event and Window Services and the session dictionary. As in the SDK, everything here is
// audited for nullability: a pointer is non-null unless marked _Nullable.
#pragma once

#include "standin/core_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
STANDIN_ASSUME_NONNULL_BEGIN

typedef double CGFloat;
// Coordinates are CGFloat, which is double here.
typedef struct CGPoint {
  CGFloat x;
  CGFloat y;
} CGPoint;
typedef struct CGSize {
  CGFloat width;
  CGFloat height;
} CGSize;
// Origin plus size; an AX value object stores one of these for point, size and rect values alike.
typedef struct CGRect {
  CGPoint origin;
  CGSize size;
} CGRect;

static inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
  CGPoint point;
  point.x = x;
  point.y = y;
  return point;
}

// Success is 0, so a result is tested against kCGErrorSuccess; kCGErrorFailure is the single
// failure code declared.
STANDIN_CF_ENUM(int32_t, CGError){kCGErrorSuccess = 0, kCGErrorFailure = 1000};

// ---------------------------------------------------------------- Quartz Display Services
typedef uint32_t CGDirectDisplayID;
// Both pointers may be NULL; passing a NULL list with a count pointer asks only how many displays
// are active.
CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* _Nullable activeDisplays,
                               uint32_t* _Nullable displayCount);
CGRect CGDisplayBounds(CGDirectDisplayID display);

// ---------------------------------------------------------------- Quartz Event Services
typedef struct __CGEvent* CGEventRef;
typedef struct __CGEventSource* CGEventSourceRef;

// Private is -1, which is why the underlying type is signed; the other two states are 0 and 1.
STANDIN_CF_ENUM(int32_t, CGEventSourceStateID){
  kCGEventSourceStatePrivate = -1,
  kCGEventSourceStateCombinedSessionState = 0,
  kCGEventSourceStateHIDSystemState = 1,
};

// The numbering has gaps (8, 9, 13 to 21, 23 and 24), so these values cannot serve as dense array
// indexes.
STANDIN_CF_ENUM(uint32_t, CGEventType){
  kCGEventNull = 0,
  kCGEventLeftMouseDown = 1,
  kCGEventLeftMouseUp = 2,
  kCGEventRightMouseDown = 3,
  kCGEventRightMouseUp = 4,
  kCGEventMouseMoved = 5,
  kCGEventLeftMouseDragged = 6,
  kCGEventRightMouseDragged = 7,
  kCGEventKeyDown = 10,
  kCGEventKeyUp = 11,
  kCGEventFlagsChanged = 12,
  kCGEventScrollWheel = 22,
  kCGEventOtherMouseDown = 25,
  kCGEventOtherMouseUp = 26,
};

STANDIN_CF_ENUM(uint32_t, CGMouseButton){
    kCGMouseButtonLeft = 0, kCGMouseButtonRight = 1, kCGMouseButtonCenter = 2};

// Each mask below is a single bit, so modifiers combine with | and are tested with &. For example,
// Shift plus Command is 0x00120000.
typedef uint64_t CGEventFlags;
enum {
  kCGEventFlagMaskAlphaShift = 0x00010000,
  kCGEventFlagMaskShift = 0x00020000,
  kCGEventFlagMaskControl = 0x00040000,
  kCGEventFlagMaskAlternate = 0x00080000,
  kCGEventFlagMaskCommand = 0x00100000,
};

typedef uint16_t CGKeyCode;

// Where an event enters the event stream when passed to CGEventPost.
STANDIN_CF_ENUM(uint32_t, CGEventTapLocation){
    kCGHIDEventTap = 0, kCGSessionEventTap = 1, kCGAnnotatedSessionEventTap = 2};

STANDIN_CF_ENUM(uint32_t, CGScrollEventUnit){
    kCGScrollEventUnitPixel = 0, kCGScrollEventUnitLine = 1};

// Creators return a new, nullable reference that the caller owns and must release with CFRelease.
CGEventSourceRef _Nullable CGEventSourceCreate(CGEventSourceStateID stateID);
CGEventRef _Nullable CGEventCreate(CGEventSourceRef _Nullable source);
CGPoint CGEventGetLocation(CGEventRef _Nullable event);
void CGEventSetLocation(CGEventRef _Nullable event, CGPoint location);
CGEventRef _Nullable CGEventCreateMouseEvent(CGEventSourceRef _Nullable source,
                                             CGEventType mouseType, CGPoint mouseCursorPosition, CGMouseButton mouseButton);
// Variadic: wheelCount says how many wheel deltas are passed, wheel1 being the first.
CGEventRef _Nullable CGEventCreateScrollWheelEvent(CGEventSourceRef _Nullable source,
                                                   CGScrollEventUnit units, uint32_t wheelCount, int32_t wheel1, ...);
CGEventRef _Nullable CGEventCreateKeyboardEvent(CGEventSourceRef _Nullable source,
                                                CGKeyCode virtualKey, bool keyDown);
CGEventFlags CGEventGetFlags(CGEventRef _Nullable event);
void CGEventSetFlags(CGEventRef _Nullable event, CGEventFlags flags);
// stringLength counts UniChar units, not bytes, matching the UTF-16 text the event object keeps.
void CGEventKeyboardSetUnicodeString(CGEventRef _Nullable event, UniCharCount stringLength,
                                     const UniChar* _Nullable unicodeString);
void CGEventPost(CGEventTapLocation tap, CGEventRef _Nullable event);
// Posts to a single process chosen by pid rather than to an event tap location.
void CGEventPostToPid(pid_t pid, CGEventRef _Nullable event);

// ---------------------------------------------------------------- Quartz Window Services
typedef uint32_t CGWindowID;
// Zero, passed as relativeToWindow when no reference window is wanted.
#define kCGNullWindowID ((CGWindowID)0)

typedef uint32_t CGWindowListOption;
// All is 0 and the rest are single bits combined with |. For example, on-screen only plus
// excluding desktop elements is 0x11.
enum {
  kCGWindowListOptionAll = 0,
  kCGWindowListOptionOnScreenOnly = (1 << 0),
  kCGWindowListOptionOnScreenAboveWindow = (1 << 1),
  kCGWindowListOptionOnScreenBelowWindow = (1 << 2),
  kCGWindowListOptionIncludingWindow = (1 << 3),
  kCGWindowListExcludeDesktopElements = (1 << 4),
};

// Keys of the window dictionaries that CGWindowListCopyWindowInfo returns; kCGWindowBounds holds a
// rect in dictionary form.
extern const CFStringRef kCGWindowNumber;
extern const CFStringRef kCGWindowOwnerPID;
extern const CFStringRef kCGWindowLayer;
extern const CFStringRef kCGWindowBounds;
extern const CFStringRef kCGWindowIsOnscreen;

CFArrayRef _Nullable CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);
// Reads a rect back from its dictionary form, such as the kCGWindowBounds value, and returns false
// when that fails.
bool CGRectMakeWithDictionaryRepresentation(CFDictionaryRef _Nullable dict, CGRect* _Nullable rect);

// The login session's dictionary; NULL when no session exists.
CFDictionaryRef _Nullable CGSessionCopyCurrentDictionary(void);

STANDIN_ASSUME_NONNULL_END
#ifdef __cplusplus
}  // extern "C"
#endif
