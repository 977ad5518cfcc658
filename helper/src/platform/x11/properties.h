// Reading window properties (EWMH and ICCCM) in plain values. A property that is absent, of
// another type or format, or on a window that has vanished reads as empty.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/xlib.h"

namespace qf::x11 {

Atom atom(Display* display, const char* name);
// A format-32 property as its values (windows, atoms, cardinals).
std::vector<unsigned long> long_property(Display* display, Window window, const char* name,
                                         Atom type);
std::optional<unsigned long> first_long(Display* display, Window window, const char* name,
                                        Atom type);
bool has_property(Display* display, Window window, const char* name);

}  // namespace qf::x11
