#include "x11_support/desktop_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <thread>

namespace qf::test::x11 {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<unsigned long> cardinal_property(XDisplay* display, XWindow window,
                                             const char* name, Atom type) {
  std::vector<unsigned long> values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type,
                         &actual, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Format 32 arrives as longs, whatever their width.
    const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

void send_to_window_manager(XDisplay* display, XWindow window, const char* message,
                            const long (&data)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, message, False);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace

std::vector<XWindow> client_windows(XDisplay* display) {
  std::vector<XWindow> windows;
  for (unsigned long value :
       cardinal_property(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
    windows.push_back(static_cast<XWindow>(value));
  }
  return windows;
}

std::optional<pid_t> window_pid(XDisplay* display, XWindow window) {
  auto values = cardinal_property(display, window, "_NET_WM_PID", XA_CARDINAL);
  if (values.empty()) return std::nullopt;
  return static_cast<pid_t>(values[0]);
}

std::optional<XWindow> wait_for_window_of(XDisplay* display, pid_t pid,
                                           std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    for (XWindow window : client_windows(display)) {
      if (window_pid(display, window) == pid) return window;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<Rectangle> client_rectangle(XDisplay* display, XWindow window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  ::Window child = None;
  int x = 0;
  int y = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return Rectangle{x, y, attributes.width, attributes.height};
}

std::optional<XWindow> active_window(XDisplay* display) {
  auto values =
      cardinal_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (values.empty() || values[0] == 0) return std::nullopt;
  return static_cast<XWindow>(values[0]);
}

bool wait_until_active(XDisplay* display, XWindow window, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (active_window(display) != window) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return true;
}

void request_activation(XDisplay* display, XWindow window) {
  // Source 2: a pager, which window managers obey without focus-stealing rules.
  send_to_window_manager(display, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0, 0, 0});
}

bool move_window(XDisplay* display, XWindow window, int x, int y,
                 std::chrono::milliseconds limit) {
  auto before = client_rectangle(display, window);
  // Gravity: static (the client's own corner); x and y given; source 2.
  const long flags = 10 | (1 << 8) | (1 << 9) | (2 << 12);
  send_to_window_manager(display, window, "_NET_MOVERESIZE_WINDOW", {flags, x, y, 0, 0});
  const auto deadline = Clock::now() + limit;
  for (;;) {
    auto now = client_rectangle(display, window);
    if (now && before && (now->x != before->x || now->y != before->y)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

}  // namespace qf::test::x11
