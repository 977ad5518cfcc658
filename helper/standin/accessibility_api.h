// Stand-in declarations of the Accessibility API subset quillfern uses (HIServices'
// AXUIElement and AXValue), audited for nullability as in the SDK.
#pragma once

#include "standin/core_graphics.h"

#ifdef __cplusplus
extern "C" {
#endif
// An opaque handle that the definitions cast to an AXElementObject after checking its kind; every
// handle a create or copy returns is owned by the caller.
typedef const struct __AXUIElement* AXUIElementRef;
typedef const struct __AXValue* AXValueRef;

// Success is zero, so callers can test `if (AXError error = ...)` and pass any nonzero code
// straight back.
STANDIN_CF_ENUM(int32_t, AXError){
  kAXErrorSuccess = 0,
  kAXErrorFailure = -25200,
  kAXErrorIllegalArgument = -25201,
  kAXErrorInvalidUIElement = -25202,
  kAXErrorInvalidUIElementObserver = -25203,
  kAXErrorCannotComplete = -25204,
  kAXErrorAttributeUnsupported = -25205,
  kAXErrorActionUnsupported = -25206,
  kAXErrorNotificationUnsupported = -25207,
  kAXErrorNotImplemented = -25208,
  kAXErrorNotificationAlreadyRegistered = -25209,
  kAXErrorNotificationNotRegistered = -25210,
  kAXErrorAPIDisabled = -25211,
  kAXErrorNoValue = -25212,
  kAXErrorParameterizedAttributeUnsupported = -25213,
  kAXErrorNotEnoughPrecision = -25214,
};

// Only point, size, rect and AXError values can be created; AXValueCreate gives NULL for
// kAXValueTypeCFRange and any other type.
STANDIN_CF_ENUM(uint32_t, AXValueType){
    kAXValueTypeIllegal = 0, kAXValueTypeCGPoint = 1, kAXValueTypeCGSize = 2,
    kAXValueTypeCGRect = 3,  kAXValueTypeCFRange = 4, kAXValueTypeAXError = 5,
};
// The legacy names are plain integers on a Mac, not AXValueType.
static const uint32_t kAXValueCGPointType = kAXValueTypeCGPoint;
static const uint32_t kAXValueCGSizeType = kAXValueTypeCGSize;
static const uint32_t kAXValueCGRectType = kAXValueTypeCGRect;
static const uint32_t kAXValueCFRangeType = kAXValueTypeCFRange;
static const uint32_t kAXValueAXErrorType = kAXValueTypeAXError;
static const uint32_t kAXValueIllegalType = kAXValueTypeIllegal;

// CF_OPTIONS: in C++ the type is the integer itself and the constants an anonymous enum.
typedef uint32_t AXCopyMultipleAttributeOptions;
enum : AXCopyMultipleAttributeOptions { kAXCopyMultipleAttributeOptionStopOnError = 0x1 };

// Inside this region every unannotated pointer is non-null by contract, although the definitions
// still test for NULL and answer kAXErrorIllegalArgument.
STANDIN_ASSUME_NONNULL_BEGIN

Boolean AXIsProcessTrusted(void);
CFTypeID AXUIElementGetTypeID(void);
// Never NULL: the handle carries pid 0 and no element, and resolving it asks no application.
AXUIElementRef AXUIElementCreateSystemWide(void);
// The pid is not checked here; calls on a handle whose pid has no application answer
// kAXErrorCannotComplete.
AXUIElementRef AXUIElementCreateApplication(pid_t pid);
// On the system-wide element this sets the global timeout, and 0 brings back the 6 s default; a
// negative or NaN timeout answers kAXErrorIllegalArgument.
AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds);
AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                      CFTypeRef _Nullable* _Nonnull value);
AXError AXUIElementCopyMultipleAttributeValues(AXUIElementRef element, CFArrayRef attributes,
                                               AXCopyMultipleAttributeOptions options,
                                               CFArrayRef _Nullable* _Nonnull values);
AXError AXUIElementGetAttributeValueCount(AXUIElementRef element, CFStringRef attribute,
                                          CFIndex* count);
AXError AXUIElementCopyAttributeValues(AXUIElementRef element, CFStringRef attribute,
                                       CFIndex index, CFIndex maxValues,
                                       CFArrayRef _Nullable* _Nonnull values);
AXError AXUIElementCopyAttributeNames(AXUIElementRef element, CFArrayRef _Nullable* _Nonnull names);
AXError AXUIElementCopyActionNames(AXUIElementRef element, CFArrayRef _Nullable* _Nonnull names);
AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                     CFTypeRef value);
// An action the element does not list answers kAXErrorActionUnsupported; an AXPress with
// press_runs_modal takes effect, waits out the timeout, then answers kAXErrorCannotComplete.
AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action);
// Answers the pid stored in the handle without resolving it, so it succeeds even for an
// application that no longer answers.
AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid);

CFTypeID AXValueGetTypeID(void);
// Nullable because a NULL valuePtr or an unsupported type gives NULL.
AXValueRef _Nullable AXValueCreate(AXValueType theType, const void* valuePtr);
AXValueType AXValueGetType(AXValueRef value);
// False, with *valuePtr left untouched, when valuePtr is NULL or the value holds a type other than
// theType.
Boolean AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr);

STANDIN_ASSUME_NONNULL_END

// Private but long-standing: the window server's number of an accessibility window element.
// Declared by quillfern itself on a Mac, outside any nullability audit.
AXError _AXUIElementGetWindow(AXUIElementRef _Null_unspecified element,
                              CGWindowID* _Null_unspecified window);

#ifdef __cplusplus
}  // extern "C"
#endif
