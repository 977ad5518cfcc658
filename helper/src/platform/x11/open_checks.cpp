// What `open` checks of an X11 desktop before the session starts, in this order:
//
// 1. wayland_unsupported: the session is Wayland ($WAYLAND_DISPLAY set, or
//    $XDG_SESSION_TYPE=wayland);
// 2. x11_unavailable: no $DISPLAY, or the server cannot be reached;
// 3. wayland_unsupported again: the server is XWayland (its XWAYLAND extension, or an output
//    named XWAYLAND…). Under XWayland, XTEST exists and the pointer reads back as arrived
//    while the real desktop never sees the events, so nothing later would tell;
// 4. xtest_unavailable: no XTEST extension;
// 5. x11_environment_invalid: no RandR, no EWMH window manager (a live
//    _NET_SUPPORTING_WM_CHECK window that names itself, supporting
//    _NET_CLIENT_LIST_STACKING and _NET_ACTIVE_WINDOW), a monitor reaching outside the root,
//    or no accessibility bus (neither the root's AT_SPI_BUS nor an org.a11y.Bus that gives an
//    address on the session bus);
// 6. host_denied: the host pid names no process whose start time can be read.
//
// A refusal leaves nothing started but the connection itself, which the next `open` reuses.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/desktop_state.h"
#include "platform/process_info.h"
#include "platform/x11/accessibility_bus.h"
#include "platform/x11/connection.h"
#include "platform/x11/displays.h"
#include "platform/x11/properties.h"

namespace qf {
namespace {

bool wayland_session() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (wayland && *wayland) || (type && std::string_view(type) == "wayland");
}

bool is_xwayland(Display* display) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) return true;
  XRRScreenResources* resources =
      XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return false;
  bool found = false;
  for (int i = 0; i < resources->noutput && !found; ++i) {
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (output) {
      found = std::strncmp(output->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(output);
    }
  }
  XRRFreeScreenResources(resources);
  return found;
}

bool has_xtest(Display* display) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  return XTestQueryExtension(display, &event, &error, &major, &minor);
}

bool has_randr(Display* display) {
  int event = 0;
  int error = 0;
  return XRRQueryExtension(display, &event, &error);
}

bool has_ewmh_window_manager(Display* display) {
  const Window root = DefaultRootWindow(display);
  x11::ErrorTrap trap(display);
  auto check = x11::first_long(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (!check) return false;
  // A window manager that died leaves the root property naming a window that is gone.
  auto self = x11::first_long(display, static_cast<Window>(*check), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (trap.failed() || self != check) return false;
  std::vector<unsigned long> supported = x11::long_property(display, root, "_NET_SUPPORTED", XA_ATOM);
  auto supports = [&](const char* name) {
    const Atom wanted = x11::atom(display, name);
    for (unsigned long value : supported) {
      if (value == wanted) return true;
    }
    return false;
  };
  return supports("_NET_CLIENT_LIST_STACKING") && supports("_NET_ACTIVE_WINDOW");
}

}  // namespace

Result<HostIdentity> open_desktop(uint32_t host_pid) {
  if (wayland_session()) return ErrorCode::wayland_unsupported;
  auto display = x11::connection();
  QF_TRY(display);
  if (is_xwayland(*display)) return ErrorCode::wayland_unsupported;
  if (!has_xtest(*display)) return ErrorCode::xtest_unavailable;
  if (!has_randr(*display) || !has_ewmh_window_manager(*display)) {
    return ErrorCode::x11_environment_invalid;
  }
  auto layout = x11::screen_layout(*display);
  QF_TRY(layout);
  if (layout->monitors.empty() || x11::monitors_outside_root(*layout)) {
    return ErrorCode::x11_environment_invalid;
  }
  if (!x11::accessibility_bus_reachable(*display)) return ErrorCode::x11_environment_invalid;
  if (x11::connection_lost()) return ErrorCode::x11_unavailable;

  if (host_pid > INT32_MAX) return ErrorCode::host_denied;
  const std::optional<ProcessInfo> host = read_process_info(static_cast<int32_t>(host_pid));
  if (!host) return ErrorCode::host_denied;
  x11::watch_screen_changes(*display);
  return HostIdentity{host->pid, host->start_us};
}

}  // namespace qf
