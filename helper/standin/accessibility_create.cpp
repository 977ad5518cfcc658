// The calls that make element handles, set their messaging timeout, or ask about this
// process: AXIsProcessTrusted, AXUIElementCreateSystemWide, AXUIElementCreateApplication,
// AXUIElementSetMessagingTimeout, AXUIElementGetPid, AXUIElementGetTypeID.
//
// Choices that follow macOS where the simulation has to pick:
// - AXUIElementCreateSystemWide and AXUIElementCreateApplication never give NULL (the SDK
//   declares both non-null). The latter does not check the pid: every pid gets an application
//   handle, and calls on it fail later when nobody answers for that pid (kAXErrorCannotComplete,
//   as for an application the desktop marks unreachable).
// - The messaging timeout is local to the handle and is not sent anywhere, so setting it
//   succeeds even for a timing-out application; handles read through it do not take it over.
//   On the system-wide element it sets the global timeout, which every handle without one of
//   its own waits (0: back to the system default). A negative or not-a-number timeout
//   answers kAXErrorIllegalArgument.
// - AXUIElementGetPid is local too: it answers the pid the handle was made for, whether or
//   not that application answers; the system-wide element has none (kAXErrorIllegalArgument).
#include <cmath>

#include "standin/accessibility_internal.h"

extern "C" {

Boolean AXIsProcessTrusted(void) {
  standin::ax::enter_call();
  return standin::desktop().trusted;
}

CFTypeID AXUIElementGetTypeID(void) { return standin::type_id_of(standin::CFKind::ax_element); }

AXUIElementRef AXUIElementCreateSystemWide(void) {
  using namespace standin;
  ax::enter_call();
  auto* handle = new AXElementObject(AXElementObject::Target::system_wide, 0, {});
  return static_cast<AXUIElementRef>(ref_of(handle));
}

AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
  using namespace standin;
  ax::enter_call();
  const App* app = ax::find_app(pid);
  std::weak_ptr<Element> element;
  if (app != nullptr) element = app->element;
  auto* handle = new AXElementObject(AXElementObject::Target::application, pid, element);
  return static_cast<AXUIElementRef>(ref_of(handle));
}

AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds) {
  using namespace standin;
  ax::enter_call();
  if (element == nullptr || object_of(element)->kind != CFKind::ax_element)
    return kAXErrorIllegalArgument;
  if (std::isnan(timeoutInSeconds) || timeoutInSeconds < 0) return kAXErrorIllegalArgument;
  auto* handle = object_as<AXElementObject>(element);
  if (handle->target == AXElementObject::Target::system_wide) {
    if (desktop().faults.system_wide) return kAXErrorFailure;
    ax::global_messaging_timeout() = timeoutInSeconds;
  } else {
    handle->messaging_timeout = timeoutInSeconds;
  }
  return kAXErrorSuccess;
}

AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid) {
  using namespace standin;
  ax::enter_call();
  if (element == nullptr || pid == nullptr || object_of(element)->kind != CFKind::ax_element)
    return kAXErrorIllegalArgument;
  const auto* handle = object_as<AXElementObject>(element);
  if (handle->target == AXElementObject::Target::system_wide) return kAXErrorIllegalArgument;
  *pid = handle->pid;
  return kAXErrorSuccess;
}

}  // extern "C"
