/*
 * Reads the managed windows of an EWMH window manager and answers which one is in front or under a
 * point. client_windows lists them from _NET_CLIENT_LIST_STACKING and reads each through
 * read_client under an X error trap, so a vanished window drops out. The other queries take that
 * list as given and match X windows against it, climbing parents with XQueryTree for at most 64
 * levels. window_under compares direct children of the root, so it first maps each client to its
 * frame with top_level_of. All positions are root coordinates.
 */
#include "platform/x11/windows.h"

#include <algorithm>

#include "platform/x11/connection.h"
#include "platform/x11/displays.h"
#include "platform/x11/properties.h"

namespace qf::x11 {
namespace {

// Whether the state atom is among _NET_WM_STATE's atoms; a missing property means no states.
bool has_state(Display* display, Window window, const char* state) {
  const Atom wanted = atom(display, state);
  for (unsigned long value : long_property(display, window, "_NET_WM_STATE", XA_ATOM)) {
    if (value == wanted) return true;
  }
  return false;
}

// True when _NET_WM_WINDOW_TYPE includes the desktop type; a window without the property is not a
// desktop.
bool is_desktop(Display* display, Window window) {
  const Atom desktop = atom(display, "_NET_WM_WINDOW_TYPE_DESKTOP");
  for (unsigned long value : long_property(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
    if (value == desktop) return true;
  }
  return false;
}

// The child of the root that holds `window` (its frame, for a managed window).
Window top_level_of(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  Window current = window;
  // The 64-level cap keeps a changing tree from looping; reaching the cap, a failed query, or
  // starting at the root itself yields None.
  for (int depth = 0; depth < 64 && current != root && current != None; ++depth) {
    Window parent_root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &parent_root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    // Stops one level below the root: that child is the frame a reparenting manager made, or the
    // window itself when it was not reparented.
    if (parent == root) return current;
    current = parent;
  }
  return None;
}

// Half-open: right and bottom edges lie outside, e.g. left 0, width 10 contains x 9 but not x 10.
bool contains(int x, int y, int left, int top, int width, int height) {
  return x >= left && y >= top && x < left + width && y < top + height;
}

}  // namespace

std::optional<ClientWindow> read_client(Display* display, Window id) {
  ErrorTrap trap(display);
  XWindowAttributes attributes;
  // A window that no longer exists fails here and is dropped at once.
  if (!XGetWindowAttributes(display, id, &attributes)) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = None;
  XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  ClientWindow client;
  client.id = id;
  if (auto pid = first_long(display, id, "_NET_WM_PID", XA_CARDINAL)) {
    client.pid = static_cast<int32_t>(*pid);
  }
  // left, right, top, bottom
  std::vector<unsigned long> extents = long_property(display, id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // A missing or malformed extents property means no frame: all four taken as 0.
  if (extents.size() != 4) extents.assign(4, 0);
  // Grows the client area by the frame: a client at (100, 50), 800x600 with extents left 2, right
  // 2, top 30, bottom 2 gives a frame at (98, 20), 804x632.
  client.x = x - static_cast<int>(extents[0]);
  client.y = y - static_cast<int>(extents[2]);
  client.width = attributes.width + static_cast<int>(extents[0] + extents[1]);
  client.height = attributes.height + static_cast<int>(extents[2] + extents[3]);
  // IsViewable means mapped with all ancestors mapped; hidden (minimized) and desktop windows are
  // not shown either.
  client.shown = attributes.map_state == IsViewable &&
                 !has_state(display, id, "_NET_WM_STATE_HIDDEN") && !is_desktop(display, id);
  // Any X error during these reads, pid and extents included, drops the window rather than
  // returning part-filled values.
  if (trap.failed()) return std::nullopt;  // vanished while being read
  return client;
}

Result<std::vector<ClientWindow>> client_windows(Display* display) {
  // Checked before, after the list read and after the per-window reads, so a display lost at any
  // stage gives x11_unavailable instead of a short list.
  if (connection_lost()) return ErrorCode::x11_unavailable;
  std::vector<unsigned long> stacking =
      long_property(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  if (connection_lost()) return ErrorCode::x11_unavailable;
  std::vector<ClientWindow> clients;
  // The property runs bottom to top.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    if (auto client = read_client(display, static_cast<Window>(*it))) clients.push_back(*client);
  }
  if (connection_lost()) return ErrorCode::x11_unavailable;
  return clients;
}

// Climbs from window toward the root and returns the first window on the way that is a listed
// client; the root, None, a failed query or 64 levels end the climb with nullopt.
std::optional<Window> client_of(Display* display, Window window,
                                const std::vector<ClientWindow>& clients) {
  const Window root = DefaultRootWindow(display);
  Window current = window;
  for (int depth = 0; depth < 64 && current != root && current != None; ++depth) {
    for (const ClientWindow& client : clients) {
      if (client.id == current) return current;
    }
    Window parent_root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &parent_root, &parent, &children, &count)) break;
    if (children) XFree(children);
    current = parent;
  }
  return std::nullopt;
}

std::optional<ClientWindow> focused_client(Display* display,
                                           const std::vector<ClientWindow>& clients) {
  ErrorTrap trap(display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // No focus, or focus following the pointer, names no window.
  if (focus == None || focus == PointerRoot) return std::nullopt;
  std::optional<Window> holder = client_of(display, focus, clients);
  // An X error during the climb, such as the focus window vanishing, gives no answer.
  if (trap.failed() || !holder) return std::nullopt;
  // Returns a copy of the list's entry, so positions are those read with the list, not read again
  // now.
  for (const ClientWindow& client : clients) {
    if (client.id == *holder) return client;
  }
  return std::nullopt;
}

std::optional<ClientWindow> active_client(Display* display,
                                          const std::vector<ClientWindow>& clients) {
  auto active = first_long(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (!active || *active == None) return std::nullopt;
  std::optional<ClientWindow> focused = focused_client(display, clients);
  // The focused client must be the active window and shown; any disagreement means nothing counts
  // as in front.
  if (!focused || focused->id != *active || !focused->shown) return std::nullopt;
  return focused;
}

std::optional<WindowKey> window_under(Display* display, int x, int y,
                                      const std::vector<ClientWindow>& clients) {
  ErrorTrap trap(display);
  Window root_return = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    return std::nullopt;
  }
  // Which child of the root holds each client (its frame), found once.
  std::vector<std::pair<Window, const ClientWindow*>> frames;
  for (const ClientWindow& client : clients) {
    // top_level_of gives None for a client it cannot place, and None matches no child of the root.
    frames.emplace_back(top_level_of(display, client.id), &client);
  }
  std::optional<WindowKey> found;
  // Children of the root run bottom to top.
  for (unsigned int i = count; i-- > 0 && !found;) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable) continue;
    // The hit box includes the border on both sides: a window at x 10, 100 wide with border 1,
    // covers x 10 to 111.
    if (!contains(x, y, attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                  attributes.height + 2 * attributes.border_width)) {
      continue;
    }
    for (const auto& [frame, client] : frames) {
      if (frame == children[i]) {
        found = WindowKey{client->pid, client->id};
        break;
      }
    }
    if (found) break;
    // Not managed: a menu, a tooltip, a locker's window, or the window manager's own.
    WindowKey other{std::nullopt, children[i]};
    // The pid is the unmanaged window's own _NET_WM_PID, absent when it has none.
    if (auto pid = first_long(display, children[i], "_NET_WM_PID", XA_CARDINAL)) {
      other.pid = static_cast<int32_t>(*pid);
    }
    // The topmost viewable window under the point wins even when unmanaged, so an overlay hides
    // the client below it.
    found = other;
  }
  if (children) XFree(children);
  // Any X error during the scan discards the result.
  if (trap.failed()) return std::nullopt;
  return found;
}

// Looks only at the root's direct children: one viewable override-redirect window whose rectangle
// contains some monitor's whole rectangle is enough. Without a readable screen layout nothing
// counts as covered.
bool covering_override_redirect(Display* display) {
  auto layout = screen_layout(display);
  if (!layout.ok()) return false;
  ErrorTrap trap(display);
  Window root_return = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  bool covered = false;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !covered; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display, children[i], &a)) continue;
      if (!a.override_redirect || a.map_state != IsViewable) continue;
      for (const MonitorArea& m : layout->monitors) {
        // E.g. a window at (0, 0), 1920x1080 covers a monitor at (0, 0), 1920x1080 but not one at
        // (1920, 0).
        if (a.x <= m.x && a.y <= m.y && a.x + a.width >= m.x + m.width &&
            a.y + a.height >= m.y + m.height) {
          covered = true;
        }
      }
    }
  }
  if (children) XFree(children);
  (void)trap.failed();
  return covered;
}

}  // namespace qf::x11
