// The displays on X11: the RandR monitors of the screen, clipped to the root window, in the
// protocol's topology. The generation counts the changes of the screen this connection has
// been told of — RandR screen changes and root ConfigureNotify events (`xrandr --setmonitor`
// sends only the latter) — so two readings that look alike but straddle a change still differ.
#pragma once

#include <vector>

#include "platform/x11/xlib.h"
#include "protocol/desktop_records.h"
#include "protocol/result.h"

namespace qf::x11 {

struct MonitorArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The active monitors as RandR reports them, unclipped, and the root's size.
struct ScreenLayout {
  std::vector<MonitorArea> monitors;
  int root_width = 0;
  int root_height = 0;
};
Result<ScreenLayout> screen_layout(Display* display);
// True when a monitor reaches outside the root window (a half-applied `xrandr --fb`).
bool monitors_outside_root(const ScreenLayout& layout);
// Asks for the events the generation counts; once per connection.
void watch_screen_changes(Display* display);
// Counts the event when it is a change of the screen. Whoever reads events from the
// connection hands each one here, so that no change goes uncounted.
void note_screen_event(XEvent& event);

}  // namespace qf::x11
