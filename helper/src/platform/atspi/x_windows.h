// What the engine needs to know of X windows, read from the window manager's EWMH properties:
// the application windows in stacking order, each with its pid, where it lies in root pixels
// (the client area and the window manager's frame around it), its title and whether it is
// minimized; the active window; and the request that asks the window manager to activate one.
// Windows vanish between a list and a read: such a read is simply absent (the X error is
// caught for the call, never reported by Xlib's default handler, which would exit).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace qf::atspi {

struct RootRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const RootRect&) const = default;
};

struct XWindowFacts {
  uint64_t window = 0;
  std::optional<int32_t> pid;  // _NET_WM_PID
  RootRect client;             // the client area in root pixels
  RootRect outer;              // with _NET_FRAME_EXTENTS around it
  std::optional<std::string> title;
  bool minimized = false;  // _NET_WM_STATE_HIDDEN
  bool ordinary = true;    // a normal or dialog window, not a dock, desktop or menu
  bool on_current_desktop = true;  // on the desktop shown, or on all of them
};

class XDisplay {
 public:
  // nullptr when the display named by the environment cannot be opened.
  static std::unique_ptr<XDisplay> open();
  // The connection of the platform, which keeps it (and its handlers for a display that goes
  // away); not closed here.
  static std::unique_ptr<XDisplay> borrow(_XDisplay* display);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // _NET_CLIENT_LIST_STACKING, front to back.
  std::vector<uint64_t> windows_front_to_back();
  std::optional<XWindowFacts> facts(uint64_t window);
  // _NET_ACTIVE_WINDOW; nullopt when none.
  std::optional<uint64_t> active_window();
  // Asks the window manager to activate `window` (_NET_ACTIVE_WINDOW, source indication 2,
  // as a pager would). False when the message could not be sent.
  bool request_activation(uint64_t window);
  _XDisplay* get() const { return display_; }

 private:
  XDisplay(_XDisplay* display, bool owned) : display_(display), owned_(owned) {}
  _XDisplay* display_;
  bool owned_;
};

}  // namespace qf::atspi
