// Reaching another application: the trust probe, the application element with its messaging
// timeout, and the window element that carries a given window-server number.
#include <limits>

#include "platform/macos/system_state.h"
#include "platform/macos_ax/access.h"

namespace qf {

Status probe_accessibility() {
  if (!AXIsProcessTrusted()) return ErrorCode::macos_accessibility_denied;
  // The system-wide element is always made (never NULL); what it is for is the global
  // messaging timeout, which every element without one of its own waits for. Unset, that is
  // about 6 s per call to an application that hangs.
  const AXElement system_wide = AXElement::adopt(AXUIElementCreateSystemWide());
  if (AXUIElementSetMessagingTimeout(system_wide.get(), kMessagingTimeoutSeconds) !=
      kAXErrorSuccess) {
    return ErrorCode::a11y_unavailable;
  }
  return {};
}

Result<AXElement> open_application(int32_t pid) {
  if (pid < 0) return ErrorCode::a11y_action_failed;
  // Never NULL: an application that does not answer fails the calls made on it.
  AXElement application = AXElement::adopt(AXUIElementCreateApplication(pid));
  // Before anything else is asked: no later call may wait longer for this application.
  AXUIElementSetMessagingTimeout(application.get(), kMessagingTimeoutSeconds);
  return application;
}

std::optional<uint32_t> window_number_of(AXUIElementRef window) {
  if (window == nullptr) return std::nullopt;
  CGWindowID number = 0;
  if (_AXUIElementGetWindow(window, &number) != kAXErrorSuccess || number == 0) {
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
