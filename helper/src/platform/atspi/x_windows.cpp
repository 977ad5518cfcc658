/*
 * Reads EWMH properties and window attributes over Xlib, each public call inside a CaughtErrors
 * scope. CaughtErrors swaps in a handler that records X errors in one shared global, and syncs so
 * a request's error is known before its result is trusted. property_items is the one reader of
 * typed properties, and facts assembles a window's geometry, pid, title, state, type and desktop
 * from several of them. The result is nullopt if any request in it failed.
 */
#include "platform/atspi/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

namespace qf::atspi {
namespace {

// The X error of the last call made under a CaughtErrors; installed for the call only.
int g_last_error = 0;
// Records the code for CaughtErrors::failed and returns, so Xlib goes on.
int remember_error(Display*, XErrorEvent* event) {
  g_last_error = event->error_code;
  return 0;
}

class CaughtErrors {
 public:
  explicit CaughtErrors(Display* display) : display_(display) {
    // Syncing first lets errors of earlier requests reach the previous handler, not this scope.
    XSync(display_, False);
    g_last_error = 0;
    previous_ = XSetErrorHandler(remember_error);
  }
  ~CaughtErrors() {
    // Syncs before restoring, so errors of requests made in this scope still land in
    // remember_error.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  // An error stays recorded for the rest of the scope, so once one request fails every later
  // failed() is true.
  bool failed() {
    // Requests are asynchronous: without the sync, an error for the last request might not have
    // arrived yet.
    XSync(display_, False);
    return g_last_error != 0;
  }

 private:
  Display* display_;
  XErrorHandler previous_;
};

struct XFree_ {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};

// A property's items (32-bit formats come back as longs); empty when absent.
template <typename Item>
std::vector<Item> property_items(Display* display, Window window, const char* name, Atom type) {
  std::vector<Item> items;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so 1 << 16 allows 65536 units (256 KiB); anything
  // beyond that is left unread.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False,
                         type, &actual_type, &format, &count, &after, &data) != Success) {
    return items;
  }
  // Taken over before any return below, so every path frees what Xlib returned.
  std::unique_ptr<unsigned char, XFree_> owned(data);
  // A missing property (actual_type None) or one of another type yields no items.
  if (data == nullptr || actual_type != type) return items;
  // Chars take 8-bit data byte for byte; any wider Item reads 32-bit data and narrows each long.
  if constexpr (sizeof(Item) == 1) {
    if (format != 8) return items;
    items.assign(data, data + count);
  } else {
    if (format != 32) return items;
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<Item>(longs[i]));
  }
  return items;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME as XA_STRING. An empty value in both
// counts as no title.
std::optional<std::string> window_title(Display* display, Window window) {
  const std::vector<char> utf8 = property_items<char>(
      display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
  if (!utf8.empty()) return std::string(utf8.begin(), utf8.end());
  const std::vector<char> plain = property_items<char>(display, window, "WM_NAME", XA_STRING);
  if (!plain.empty()) return std::string(plain.begin(), plain.end());
  return std::nullopt;
}

}  // namespace

std::unique_ptr<XDisplay> XDisplay::open() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  // Owned: the destructor closes this connection.
  return std::unique_ptr<XDisplay>(new XDisplay(display, true));
}

std::unique_ptr<XDisplay> XDisplay::borrow(Display* display) {
  if (display == nullptr) return nullptr;
  return std::unique_ptr<XDisplay>(new XDisplay(display, false));
}

XDisplay::~XDisplay() {
  if (owned_) XCloseDisplay(display_);
}

std::vector<uint64_t> XDisplay::windows_front_to_back() {
  CaughtErrors caught(display_);
  // A list that cannot be read comes back empty.
  std::vector<uint64_t> windows = property_items<uint64_t>(
      display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  std::reverse(windows.begin(), windows.end());  // the property lists bottom to top
  return windows;
}

std::optional<XWindowFacts> XDisplay::facts(uint64_t window) {
  CaughtErrors caught(display_);
  XWindowAttributes attributes;
  // A window gone since it was listed fails here, either by a zero return or by the error seen
  // after the sync.
  if (XGetWindowAttributes(display_, window, &attributes) == 0 || caught.failed()) {
    return std::nullopt;
  }
  int root_x = 0, root_y = 0;
  Window child = 0;
  // Maps the client's corner (0, 0) to root coordinates. attributes.x and y are relative to the
  // parent, which may be the window manager's frame.
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &root_x, &root_y,
                             &child) ||
      caught.failed()) {
    return std::nullopt;
  }
  XWindowFacts facts;
  facts.window = window;
  facts.client = RootRect{root_x, root_y, attributes.width, attributes.height};
  facts.outer = facts.client;
  const std::vector<long> extents =
      property_items<long>(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // Example: client at (100, 50), 800x600, with extents left 2, right 2, top 30, bottom 2 gives an
  // outer rectangle at (98, 20), 804x632.
  if (extents.size() == 4) {  // left, right, top, bottom
    facts.outer = RootRect{root_x - static_cast<int32_t>(extents[0]),
                           root_y - static_cast<int32_t>(extents[2]),
                           attributes.width + static_cast<int32_t>(extents[0] + extents[1]),
                           attributes.height + static_cast<int32_t>(extents[2] + extents[3])};
  }
  const std::vector<long> pid = property_items<long>(display_, window, "_NET_WM_PID", XA_CARDINAL);
  // Only a single positive pid that fits int32 is kept; otherwise pid stays empty.
  if (pid.size() == 1 && pid[0] > 0 && pid[0] <= INT32_MAX) facts.pid = static_cast<int32_t>(pid[0]);
  facts.title = window_title(display_, window);
  const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
  // The state holds several atoms; HIDDEN anywhere among them marks the window minimized.
  for (Atom state : property_items<Atom>(display_, window, "_NET_WM_STATE", XA_ATOM)) {
    if (state == hidden) facts.minimized = true;
  }
  const std::vector<Atom> types =
      property_items<Atom>(display_, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  // Only the first type counts. Without the property, ordinary stays true.
  if (!types.empty()) {
    const Atom normal = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    const Atom dialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    facts.ordinary = types[0] == normal || types[0] == dialog;
  }
  const std::vector<long> desktop =
      property_items<long>(display_, window, "_NET_WM_DESKTOP", XA_CARDINAL);
  const std::vector<long> current = property_items<long>(
      display_, DefaultRootWindow(display_), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  // A desktop whose low 32 bits are all set, whether stored as 0xFFFFFFFF or sign-extended, leaves
  // the default true. So does a missing desktop on either side.
  if (desktop.size() == 1 && current.size() == 1 && desktop[0] != 0xFFFFFFFFL &&
      (desktop[0] & 0xFFFFFFFFL) != 0xFFFFFFFFL) {
    facts.on_current_desktop = desktop[0] == current[0];
  }
  // Any error from the property reads above drops the whole record rather than returning it partly
  // filled.
  if (caught.failed()) return std::nullopt;
  return facts;
}

std::optional<uint64_t> XDisplay::active_window() {
  CaughtErrors caught(display_);
  const std::vector<uint64_t> active = property_items<uint64_t>(
      display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // No property, or window 0, means no active window.
  if (active.size() != 1 || active[0] == 0) return std::nullopt;
  return active[0];
}

bool XDisplay::request_activation(uint64_t window) {
  CaughtErrors caught(display_);
  XEvent event;
  std::memset(&event, 0, sizeof event);
  // The message names the window to activate but goes to the root window with the substructure
  // masks, where the window manager takes it.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // source indication: a pager, which window managers obey
  // Timestamp CurrentTime; l[2], the requester's own active window, is 0 for none.
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = 0;
  const Status sent = XSendEvent(display_, DefaultRootWindow(display_), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Flushed so the request leaves now. failed() then syncs to catch an error raised for it.
  XFlush(display_);
  return sent != 0 && !caught.failed();
}

}  // namespace qf::atspi
