// Whether the desktop has an accessibility bus: the root window's AT_SPI_BUS, or an
// org.a11y.Bus on the session bus that gives an address (asking may start its launcher).
#pragma once

#include "platform/x11/xlib.h"

namespace qf::x11 {

bool accessibility_bus_reachable(Display* display);

}  // namespace qf::x11
