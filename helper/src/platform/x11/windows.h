// The windows of an X11 desktop as the EWMH window manager lists them
// (_NET_CLIENT_LIST_STACKING, front to back), each with its process (_NET_WM_PID), where its
// frame lies (the client area grown by _NET_FRAME_EXTENTS) and whether it is shown; the
// foreground window; and what lies under a point, which also counts the mapped
// override-redirect windows (menus, tooltips, lock windows) that no window manager lists.
// Window numbers are the X ids of the client windows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/xlib.h"
#include "protocol/desktop_records.h"
#include "protocol/result.h"

namespace qf::x11 {

struct ClientWindow {
  Window id = 0;
  std::optional<int32_t> pid;
  int x = 0, y = 0, width = 0, height = 0;  // the frame, root coordinates
  bool shown = false;  // mapped, not hidden (minimized), not the desktop
};

// The managed windows, front to back; x11_unavailable when the display is gone. A window that
// vanishes while it is read is left out.
Result<std::vector<ClientWindow>> client_windows(Display* display);
// One managed window read now; nullopt when it has vanished.
std::optional<ClientWindow> read_client(Display* display, Window id);
// The client window that holds `window` (itself or an ancestor listed by the window manager),
// or nullopt.
std::optional<Window> client_of(Display* display, Window window,
                                const std::vector<ClientWindow>& clients);
// _NET_ACTIVE_WINDOW, when the keyboard focus really lies inside it; nullopt otherwise (no
// active window, or the window manager and the focus disagree: nothing is surely in front).
std::optional<ClientWindow> active_client(Display* display,
                                          const std::vector<ClientWindow>& clients);
// The client window that has the keyboard focus, whatever the window manager says.
std::optional<ClientWindow> focused_client(Display* display,
                                           const std::vector<ClientWindow>& clients);
// The topmost window under a root point: a client (through its frame) or a mapped
// override-redirect window; nullopt when only the root is there.
std::optional<WindowKey> window_under(Display* display, int x, int y,
                                      const std::vector<ClientWindow>& clients);
// Mapped override-redirect windows that cover a whole monitor (a locker's window).
bool covering_override_redirect(Display* display);

}  // namespace qf::x11
