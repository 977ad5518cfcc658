#include "platform/x11/client_ping.h"

#include <poll.h>

#include "platform/x11/connection.h"
#include "platform/x11/displays.h"
#include "platform/x11/properties.h"

namespace qf::x11 {
namespace {

bool supports_ping(Display* display, Window client) {
  ErrorTrap trap(display);
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(display, client, &protocols, &count)) {
    const Atom ping = atom(display, "_NET_WM_PING");
    for (int i = 0; i < count; ++i) found = found || protocols[i] == ping;
    XFree(protocols);
  }
  return !trap.failed() && found;
}

}  // namespace

bool ping_client(Display* display, Window client, std::chrono::milliseconds limit) {
  if (!supports_ping(display, client)) return false;
  static long stamp = 0;
  ++stamp;
  const Window root = DefaultRootWindow(display);
  const Atom protocols = atom(display, "WM_PROTOCOLS");
  const Atom ping = atom(display, "_NET_WM_PING");
  // The answer goes to the root for whoever watches its children: watch them while waiting.
  XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = client;
  request.xclient.message_type = protocols;
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(ping);
  request.xclient.data.l[1] = stamp;
  request.xclient.data.l[2] = static_cast<long>(client);
  ErrorTrap trap(display);
  XSendEvent(display, client, False, NoEventMask, &request);
  XFlush(display);

  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!answered && !connection_lost()) {
    while (!answered && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      note_screen_event(event);
      answered = event.type == ClientMessage && event.xclient.message_type == protocols &&
                 static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                 event.xclient.data.l[1] == stamp;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (answered || left.count() <= 0) break;
    pollfd entry{ConnectionNumber(display), POLLIN, 0};
    poll(&entry, 1, static_cast<int>(left.count()));
  }
  XSelectInput(display, root, StructureNotifyMask);
  (void)trap.failed();
  return answered;
}

}  // namespace qf::x11
