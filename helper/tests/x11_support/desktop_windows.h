// What a test reads and asks of the private desktop's window manager, on the test's own
// connection: the managed windows (_NET_CLIENT_LIST, never titles), their process, frame and
// client rectangles, the active window, and EWMH requests to move, raise and activate.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

// Xlib's names only, without its macros (None, Bool, Status...), which would break whatever
// is included after it.
struct _XDisplay;

namespace qf::test::x11 {

using XDisplay = ::_XDisplay;
using XWindow = unsigned long;  // an X resource id

struct Rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int center_x() const { return x + width / 2; }
  int center_y() const { return y + height / 2; }
};

std::vector<XWindow> client_windows(XDisplay* display);
std::optional<pid_t> window_pid(XDisplay* display, XWindow window);
// The first managed window of the process, waiting for the window manager to list it.
std::optional<XWindow> wait_for_window_of(XDisplay* display, pid_t pid,
                                           std::chrono::milliseconds limit);
// The client area in root coordinates.
std::optional<Rectangle> client_rectangle(XDisplay* display, XWindow window);
std::optional<XWindow> active_window(XDisplay* display);
// Waits until the window manager reports this window active.
bool wait_until_active(XDisplay* display, XWindow window, std::chrono::milliseconds limit);
// Asks the window manager to activate (raise and focus) the window.
void request_activation(XDisplay* display, XWindow window);
// Asks the window manager to move the window's frame; waits until the client area moved.
bool move_window(XDisplay* display, XWindow window, int x, int y,
                 std::chrono::milliseconds limit);

}  // namespace qf::test::x11
