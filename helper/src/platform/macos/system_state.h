// System state queries on the Mac (platform/desktop_state.h): the screen lock from the
// session dictionary, the display topology from Display Services, and the window server's
// windows with the foreground window and the window under a point. Below, what the Mac's
// other parts read of them too. Every query reads the system afresh; nothing is cached
// between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/desktop_state.h"
#include "platform/frameworks.h"
#include "platform/host_side.h"
#include "platform/pointer_rules.h"
#include "protocol/desktop_records.h"
#include "protocol/result.h"

namespace qf {

// screen_locked: locked when there is no session dictionary, when "CGSSessionScreenIsLocked"
// is true, or when "kCGSSessionOnConsoleKey" is present and false.
// A boolean value, a number (true when not 0), or nullopt (absent, null, unreadable, other).
std::optional<bool> session_flag(CFDictionaryRef dictionary, std::string_view key);

struct ActiveDisplay {
  CGDirectDisplayID id = 0;
  CGRect bounds{};
};
// desktop_topology and the rest fail with macos_display_unavailable when these cannot be had.
Result<std::vector<ActiveDisplay>> active_displays();  // macos_display_unavailable

struct WindowServerRow {
  double x = 0, y = 0, width = 0, height = 0;  // kCGWindowBounds, global points
  uint32_t number = 0;
  uint32_t owner_pid = 0;
  int32_t layer = 0;
};
// Front to back. macos_action_failed when the list cannot be had.
Result<std::vector<WindowServerRow>> window_server_rows(bool on_screen_only);
inline WindowKey window_key_of(const WindowServerRow& row) {
  return WindowKey{static_cast<int32_t>(row.owner_pid), row.number};
}

// The window server's row of the foreground window; nullopt when there is none.
Result<std::optional<WindowServerRow>> foreground_window_row();
// window_at_point, the pointer recheck's: platform/pointer_rules.h.

}  // namespace qf
