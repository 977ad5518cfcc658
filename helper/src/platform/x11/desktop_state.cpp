// The desktop-state half of the seam on X11: displays, the foreground window and its frame,
// the window under a point, and the host's windows, each read afresh.
#include "platform/desktop_state.h"

#include "platform/x11/connection.h"
#include "platform/x11/windows.h"

namespace qf {
namespace {

Result<std::vector<x11::ClientWindow>> current_clients() {
  auto display = x11::connection();
  QF_TRY(display);
  return x11::client_windows(*display);
}

}  // namespace

const char* platform_name() { return "linux-x11"; }

Result<std::optional<WindowKey>> foreground_window() {
  auto clients = current_clients();
  QF_TRY(clients);
  std::optional<x11::ClientWindow> active = x11::active_client(x11::open_connection(), *clients);
  if (!active) return std::optional<WindowKey>();
  return std::optional<WindowKey>(WindowKey{active->pid, active->id});
}

Result<DesktopState> foreground_snapshot() {
  auto topology = desktop_topology();
  QF_TRY(topology);
  auto foreground = foreground_window();
  QF_TRY(foreground);
  return desktop_state_of(*topology, *foreground);
}

Result<PointerDesktopState> pointer_desktop_snapshot() {
  auto topology = desktop_topology();
  QF_TRY(topology);
  auto clients = current_clients();
  QF_TRY(clients);
  std::optional<x11::ClientWindow> active = x11::active_client(x11::open_connection(), *clients);
  PointerDesktopState snapshot;
  if (active) {
    snapshot.state = desktop_state_of(*topology, WindowKey{active->pid, active->id});
    snapshot.foreground_frame =
        WindowFrame{static_cast<double>(active->x - topology->origin_x),
                    static_cast<double>(active->y - topology->origin_y),
                    static_cast<double>(active->width), static_cast<double>(active->height)};
  } else {
    snapshot.state = desktop_state_of(*topology, std::nullopt);
  }
  return snapshot;
}

Result<WindowKey> window_at_desktop_offset(ScreenPoint target) {
  auto topology = desktop_topology();
  QF_TRY(topology);
  auto clients = current_clients();
  QF_TRY(clients);
  std::optional<WindowKey> under =
      x11::window_under(x11::open_connection(), topology->origin_x + target.x,
                        topology->origin_y + target.y, *clients);
  if (x11::connection_lost()) return ErrorCode::x11_unavailable;
  if (!under) return ErrorCode::target_not_foreground;
  return *under;
}

}  // namespace qf
