// _AXUIElementGetWindow: the window server's number of a window element. It asks the
// application like any other call (so a timing-out application or a removed window fails as
// usual); an element that is not a window (the application element, a control inside a
// window, the system-wide element) answers kAXErrorFailure and leaves `window` untouched.
#include "standin/accessibility_internal.h"

extern "C" AXError _AXUIElementGetWindow(AXUIElementRef element, CGWindowID* window) {
  using namespace standin;
  ax::enter_call();
  if (window == nullptr) return kAXErrorIllegalArgument;
  ax::Resolved target;
  if (AXError error = ax::resolve(element, target)) return error;
  if (target.system_wide() || target.application()) return kAXErrorFailure;
  auto number = ax::window_number_of(*target.app, target.element);
  if (!number) return kAXErrorFailure;
  *window = *number;
  return kAXErrorSuccess;
}
