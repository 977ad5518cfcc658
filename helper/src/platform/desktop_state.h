// The platform seam, desktop state: what the session asks of the window system before every
// event — the screen lock, the displays, the windows and which one is in front, the window
// under a point, and which windows are the host's. Every query reads the system afresh;
// nothing is cached between calls. Each platform implements these in its own folder and
// chooses its own error codes (macos_display_unavailable, x11_unavailable, ...); the checks
// built on them (host_side.h, protocol/geometry.h) are the same everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/desktop_records.h"
#include "protocol/geometry.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

// The platform's name as `hello` and the window list give it ("darwin-quartz", ...).
const char* platform_name();

// What `open` checks of the system, in the platform's order, and the host it found: the host
// pid must name a running process whose start time can be read (host_denied otherwise). Only
// a success lets the session open; nothing is left half started after a refusal.
Result<HostIdentity> open_desktop(uint32_t host_pid);

// Whether input now would reach a locked screen. Cannot fail: a lock that cannot be ruled
// out counts as locked.
bool screen_locked();

Result<DesktopTopology> desktop_topology();
// The window in front (the one that takes keys), or nullopt when there is none.
Result<std::optional<WindowKey>> foreground_window();
// The topology and the foreground, read together; the topology's errors first.
Result<DesktopState> foreground_snapshot();
// foreground_snapshot with the foreground window's bounds relative to the desktop origin,
// read from the same window list as the foreground itself.
Result<PointerDesktopState> pointer_desktop_snapshot();

// The topmost window under origin + offset; target_not_foreground when none. Posts nothing.
Result<WindowKey> window_at_desktop_offset(ScreenPoint target);

// Window numbers of all shown windows whose owner is on the host's side (host_side.h);
// ascending, without repeats.
Result<std::vector<uint64_t>> host_window_numbers(const HostIdentity& host);

}  // namespace qf
