// Application windows on the Mac (the window half of platform/accessibility.h): the join of
// the window server's list (stacking order, layer, on-screen state) with each application's
// accessibility windows (title, frame, minimized state), and bringing one of them to the
// front. Nothing is kept between calls: every listing reads the
// window server and every application afresh.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/macos/system_state.h"
#include "platform/macos_ax/access.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"
#include "windows/window_rows.h"

namespace qf {

// One window as its application reports it.
struct AxWindow {
  std::optional<std::string> title;
  std::optional<std::array<int32_t, 4>> bounds;  // global points
  uint32_t window_number = 0;
  bool minimized = false;
};

// An application's title and windows, read together.
struct AppAccessibility {
  std::optional<std::string> title;
  std::vector<AxWindow> windows;
};

// The window server's lists that decide which application windows are shown: the windows on
// screen, and all of them.
struct WindowServerView {
  std::vector<WindowServerRow> on_screen;
  std::vector<WindowServerRow> all;
};

inline constexpr int kActivationChecks = 30;
inline constexpr uint64_t kActivationPauseMs = 150;

// The windows of the application's AXWindows that carry a window-server number, in order;
// empty when the application cannot be reached.
std::vector<AxWindow> ax_windows(int32_t pid);
// The application's AXTitle and ax_windows, its title read with its window list in one round
// trip; empty when the application cannot be reached.
AppAccessibility read_app_windows(int32_t pid);
// Both lists of the window server; its errors.
Result<WindowServerView> read_window_server();
// The window server's row for an application window that a listing shows: an ordinary
// (layer 0) window of that owner, on screen, or minimized when those are asked for. nullptr
// for every other window (another layer, another space, unknown to the window server), which
// no listing shows and no activation chooses.
const WindowServerRow* listed_row(const WindowServerView& server, const AxWindow& window,
                                  uint32_t pid, bool include_minimized);
// list_app_windows: ordinary (layer 0) windows; macos_accessibility_denied, or the window
// server's errors.
// activate_candidate: revalidates the candidate against a fresh listing, unminimizes,
// raises, makes its application frontmost, raises again, and waits (30 checks, 150 ms apart)
// for the window server to show it in front. activate_failed when the request's time runs
// out first, also when a listing cut short by it does not show the candidate.
// raise_window: raise_app_window, then the same wait.

// Best effort raise of a window (when given) and its application: a11y_action_failed only
// when the application cannot be reached or refuses to become frontmost.
Status raise_app_window(int32_t pid, std::optional<uint32_t> window_number);
// The known name, else the application element's AXTitle.
std::optional<std::string> application_title(const std::optional<std::string>& known,
                                             int32_t pid);

}  // namespace qf
