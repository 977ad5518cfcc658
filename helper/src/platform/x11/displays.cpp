#include "platform/x11/displays.h"

#include <algorithm>
#include <climits>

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

  std::vector<x11::MonitorArea> shown;
  int origin_x = INT_MAX;
  int origin_y = INT_MAX;
  for (const x11::MonitorArea& m : layout->monitors) {
    const int left = std::max(m.x, 0);
    const int top = std::max(m.y, 0);
    const int right = std::min(m.x + m.width, layout->root_width);
    const int bottom = std::min(m.y + m.height, layout->root_height);
    if (right <= left || bottom <= top) continue;
    shown.push_back({left, top, right - left, bottom - top});
    origin_x = std::min(origin_x, left);
    origin_y = std::min(origin_y, top);
  }
  if (shown.empty()) return ErrorCode::x11_environment_invalid;

  DesktopTopology topology;
  topology.origin_x = origin_x;
  topology.origin_y = origin_y;
  int extent_x = 0;
  int extent_y = 0;
  for (const x11::MonitorArea& m : shown) {
    const int x = m.x - origin_x;
    const int y = m.y - origin_y;
    if (x > INT16_MAX || y > INT16_MAX || m.width > UINT16_MAX || m.height > UINT16_MAX) {
      return ErrorCode::x11_environment_invalid;
    }
    topology.monitors.push_back(DisplayRect{static_cast<int16_t>(x), static_cast<int16_t>(y),
                                            static_cast<uint16_t>(m.width),
                                            static_cast<uint16_t>(m.height)});
    extent_x = std::max(extent_x, x + m.width);
    extent_y = std::max(extent_y, y + m.height);
  }
  if (extent_x > UINT16_MAX || extent_y > UINT16_MAX) return ErrorCode::x11_environment_invalid;
  std::sort(topology.monitors.begin(), topology.monitors.end());
  topology.root_width = static_cast<uint16_t>(extent_x);
  topology.root_height = static_cast<uint16_t>(extent_y);
  topology.generation = x11::g_generation;
  return topology;
}

}  // namespace qf
