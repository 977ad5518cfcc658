#include "platform/x11/displays.h"

#include <algorithm>

#include "platform/desktop_state.h"
#include "platform/x11/connection.h"

namespace qf::x11 {
namespace {

uint32_t g_generation = 0;
bool g_watching = false;
int g_randr_event_base = 0;

// Counts every screen change that has arrived, without waiting for more. Whatever else is
// queued (the key reader's replies are awaited where they are asked for) is dropped.
void drain_screen_changes(Display* display) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    note_screen_event(event);
  }
}

}  // namespace

void note_screen_event(XEvent& event) {
  const bool root_changed = event.type == ConfigureNotify &&
                            event.xconfigure.window == DefaultRootWindow(event.xany.display);
  if (root_changed || (g_watching && event.type == g_randr_event_base + RRScreenChangeNotify)) {
    XRRUpdateConfiguration(&event);
    ++g_generation;
  }
}

void watch_screen_changes(Display* display) {
  if (g_watching) return;
  int error_base = 0;
  if (!XRRQueryExtension(display, &g_randr_event_base, &error_base)) return;
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, StructureNotifyMask);
  XRRSelectInput(display, root, RRScreenChangeNotifyMask);
  XFlush(display);
  g_watching = true;
}

Result<ScreenLayout> screen_layout(Display* display) {
  ErrorTrap trap(display);
  const Window root = DefaultRootWindow(display);
  XWindowAttributes root_attributes;
  if (!XGetWindowAttributes(display, root, &root_attributes)) return ErrorCode::x11_unavailable;
  ScreenLayout layout;
  layout.root_width = root_attributes.width;
  layout.root_height = root_attributes.height;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
  for (int i = 0; i < count; ++i) {
    layout.monitors.push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
  }
  if (monitors) XRRFreeMonitors(monitors);
  if (trap.failed()) return ErrorCode::x11_unavailable;
  return layout;
}

bool monitors_outside_root(const ScreenLayout& layout) {
  return std::any_of(layout.monitors.begin(), layout.monitors.end(), [&](const MonitorArea& m) {
    return m.x < 0 || m.y < 0 || m.x + m.width > layout.root_width ||
           m.y + m.height > layout.root_height;
  });
}

}  // namespace qf::x11

namespace qf {

// The monitors clipped to the root (nothing shows outside it), those left empty dropped,
// relative to the top-left corner of their union; the same limits as every platform's.
Result<DesktopTopology> desktop_topology() {
  auto display = x11::connection();
  QF_TRY(display);
  x11::watch_screen_changes(*display);
  x11::drain_screen_changes(*display);
  auto layout = x11::screen_layout(*display);
  QF_TRY(layout);

  std::vector<DisplayArea> shown;
  for (const x11::MonitorArea& m : layout->monitors) {
    const int left = std::max(m.x, 0);
    const int top = std::max(m.y, 0);
    const int right = std::min(m.x + m.width, layout->root_width);
    const int bottom = std::min(m.y + m.height, layout->root_height);
    if (right <= left || bottom <= top) continue;
    shown.push_back({left, top, right - left, bottom - top});
  }
  std::optional<DesktopTopology> topology = topology_of(shown);
  if (!topology) return ErrorCode::x11_environment_invalid;
  topology->generation = x11::g_generation;
  return std::move(*topology);
}

}  // namespace qf
