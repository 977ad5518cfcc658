// Xlib for the X11 platform's own files, and only for them: Xlib defines macros with common
// names (Status, Bool, None, True, False) that nothing outside this folder should see.
// `Status` is taken back here so that the protocol's Status keeps its name; Xlib's own is an
// int, XStatus below.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#undef Status

namespace qf::x11 {
using XStatus = int;
}  // namespace qf::x11
