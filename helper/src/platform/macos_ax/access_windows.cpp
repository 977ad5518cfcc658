// Reaching another application: the trust probe, the application element with its messaging
// timeout, and the window element that carries a given window-server number. A timeout set
// on one element is that element's alone: windows, children and menus read through the
// application element wait the global timeout, set to the same 0.25 s on the system-wide
// element by the probe and again whenever an application is opened (a session need not have
// probed).
#include <limits>

#include "platform/macos/system_state.h"
#include "platform/macos_ax/access.h"

namespace qf {
namespace {

// Sets the global messaging timeout, which every element without one of its own waits for.
// Unset, that is about 6 s per call to an application that hangs. Local: no round trip.
AXError set_global_timeout() {
  // The system-wide element is always made (never NULL); it is released at once.
  const AXElement system_wide = AXElement::adopt(AXUIElementCreateSystemWide());
  return AXUIElementSetMessagingTimeout(system_wide.get(), kMessagingTimeoutSeconds);
}

}  // namespace

Status probe_accessibility() {
  if (!AXIsProcessTrusted()) return ErrorCode::macos_accessibility_denied;
  if (set_global_timeout() != kAXErrorSuccess) return ErrorCode::a11y_unavailable;
  return {};
}

Result<AXElement> open_application(int32_t pid) {
  if (pid < 0) return ErrorCode::a11y_action_failed;
  // Never NULL: an application that does not answer fails the calls made on it.
  AXElement application = AXElement::adopt(AXUIElementCreateApplication(pid));
  // Before anything else is asked: no later call may wait longer for this application, nor
  // for the elements read through it.
  AXUIElementSetMessagingTimeout(application.get(), kMessagingTimeoutSeconds);
  (void)set_global_timeout();
  return application;
}

std::optional<uint32_t> window_number_of(AXUIElementRef window) {
  if (window == nullptr) return std::nullopt;
  CGWindowID number = 0;
  if (ask(window, [&] { return _AXUIElementGetWindow(window, &number); }) != kAXErrorSuccess ||
      number == 0) {
    return std::nullopt;
  }
  return number;
}

Result<AXElement> find_window_element(AXUIElementRef application, uint64_t window_number) {
  if (window_number == 0 || window_number > std::numeric_limits<uint32_t>::max()) {
    return ErrorCode::target_not_foreground;
  }
  AXElement focused = read_element(application, "AXFocusedWindow");
  if (window_number_of(focused.get()) == window_number) return focused;
  for (AXElement& window : read_elements(application, "AXWindows")) {
    if (window_number_of(window.get()) == window_number) return std::move(window);
  }
  return ErrorCode::target_not_foreground;
}

Result<TargetWindow> open_target_window(const HostIdentity& host, const WindowKey& target) {
  if (!target.pid) return ErrorCode::target_not_foreground;
  if (descends_from_host(host, *target.pid)) return ErrorCode::host_denied;
  Result<AXElement> application = open_application(*target.pid);
  QF_TRY(application.status());
  Result<AXElement> window = find_window_element(application->get(), target.window);
  QF_TRY(window.status());
  return TargetWindow{std::move(*application), std::move(*window)};
}

}  // namespace qf
