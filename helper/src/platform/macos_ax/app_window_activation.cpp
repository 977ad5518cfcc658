// Bringing an application window to the front. Activation by a listed candidate revalidates
// it against a fresh listing before and after acting, so a window that closed or whose owner
// restarted is never raised in its place; raise_app_window is the best-effort raise used when
// a window is named by process and title.
#include "platform/clock.h"
#include "platform/macos/system_state.h"
#include "platform/macos_ax/app_windows.h"

namespace qf {
namespace {

// The candidate as it is now, by the same identity rules as a remembered window row. A
// listing that the request's time cut short may simply not have reached it.
Status still_listed(const HostIdentity& host, const WindowCandidate& candidate) {
  const Result<AppWindowList> current = list_app_windows(host, true);
  QF_TRY(current);
  const Status found = resolve_remembered_window(candidate, current->candidates).status();
  if (!found.ok() && current->truncated) return ErrorCode::activate_failed;
  return found;
}

Status raise_window(const WindowCandidate& candidate) {
  if (!candidate.pid) return ErrorCode::window_stale;
  const Result<AXElement> application = open_application(*candidate.pid);
  QF_TRY(application.status());
  const Result<AXElement> window =
      find_window_element(application->get(), candidate.window_number);
  // Not found because the request's time ran out says nothing about the window.
  if (!window.ok()) return access_time_left() ? ErrorCode::window_stale : ErrorCode::activate_failed;
  if (read_bool(window->get(), "AXMinimized") &&
      !write_bool(window->get(), "AXMinimized", false).ok()) {
    return ErrorCode::activate_failed;
  }
  if (!perform_action(window->get(), "AXRaise").ok()) return ErrorCode::activate_failed;
  if (!write_bool(application->get(), "AXFrontmost", true).ok()) {
    return ErrorCode::activate_failed;
  }
  // Raised again: becoming frontmost brings the application's own front window forward,
  // which need not be this one.
  if (!perform_action(window->get(), "AXRaise").ok()) return ErrorCode::activate_failed;
  return {};
}

}  // namespace

Result<ActivatedWindow> activate_candidate(const HostIdentity& host,
                                           const WindowCandidate& candidate) {
  if (screen_locked()) return ErrorCode::screen_locked;
  QF_TRY(still_listed(host, candidate));
  if (screen_locked()) return ErrorCode::screen_locked;
  QF_TRY(probe_accessibility());
  QF_TRY(raise_window(candidate));  // every reference is released before the wait

  for (int check = 0; check < kActivationChecks; ++check) {
    if (!access_time_left()) return ErrorCode::activate_failed;
    if (screen_locked()) return ErrorCode::screen_locked;
    QF_TRY(still_listed(host, candidate));
    const Result<std::optional<WindowKey>> foreground = foreground_window();
    QF_TRY(foreground);
    if (*foreground && (*foreground)->pid == candidate.pid &&
        (*foreground)->window == candidate.window_number) {
      return ActivatedWindow{candidate.title, candidate.app_name, candidate.pid,
                             candidate.window_number};
    }
    pause_ms(kActivationPauseMs);
  }
  return ErrorCode::activate_failed;
}

Status raise_app_window(int32_t pid, std::optional<uint32_t> window_number) {
  const Result<AXElement> application = open_application(pid);
  QF_TRY(application.status());
  if (window_number) {
    for (const AXElement& window : read_elements(application->get(), "AXWindows")) {
      if (window_number_of(window.get()) != *window_number) continue;
      // Best effort: the wait that follows decides whether the window came forward.
      (void)write_bool(window.get(), "AXMinimized", false);
      (void)perform_action(window.get(), "AXRaise");
      break;
    }
  }
  return write_bool(application->get(), "AXFrontmost", true);
}

}  // namespace qf
