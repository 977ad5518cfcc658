// System state queries: the screen lock, the display topology, the window server's windows
// with the foreground window and the window under a point, and the process-ancestry test that
// recognises the host and its descendants. Every query reads the system afresh; nothing is
// cached between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/frameworks.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

// Locked when there is no session dictionary, when "CGSSessionScreenIsLocked" is true, or
// when "kCGSSessionOnConsoleKey" is present and false. Cannot fail.
bool screen_locked();
// A boolean value, a number (true when not 0), or nullopt (absent, null, unreadable, other).
std::optional<bool> session_flag(CFDictionaryRef dictionary, std::string_view key);

struct ActiveDisplay {
  CGDirectDisplayID id = 0;
  CGRect bounds{};
};
Result<std::vector<ActiveDisplay>> active_displays();     // macos_display_unavailable
Result<DesktopTopology> desktop_topology();               // macos_display_unavailable
Result<DesktopState> foreground_snapshot();               // topology's errors first
// foreground_snapshot with the foreground window's bounds relative to the desktop origin,
// read from the same window list as the foreground itself.
Result<PointerDesktopState> pointer_desktop_snapshot();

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

Result<std::optional<WindowKey>> foreground_window();
// The window server's row of the foreground window; nullopt when there is none.
Result<std::optional<WindowServerRow>> foreground_window_row();
Result<WindowKey> window_at_point(double x, double y);  // target_not_foreground when none

// The host's side: the pid itself or one of at most 128 processes up its parent chain has the
// host's pid and start time, or the pid is an ancestor of the host other than pid 1 (the
// application that started the host owns windows the host must never act on).
bool descends_from_host(const HostIdentity& host, int32_t pid);
// Window numbers of all on-screen windows whose owner descends from the host; ascending,
// without repeats.
Result<std::vector<uint64_t>> host_window_numbers(const HostIdentity& host);
Status check_pointer_target(const HostIdentity& host, const WindowKey& pointer_window,
                            const std::optional<WindowKey>& foreground,
                            const std::vector<uint64_t>& host_windows);
// Parent, grandparent and great-grandparent, as far as they can be read.
std::vector<int32_t> process_ancestors(int32_t pid);

}  // namespace qf
