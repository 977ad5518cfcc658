// Asking a client whether it has caught up: EWMH's _NET_WM_PING. The client answers the ping
// from its event loop, in order, so once the answer is here the client has taken in every
// event that reached it before the ping (the keys typed on the spare key, with the keyboard
// map they were typed under).
#pragma once

#include <chrono>

#include "platform/x11/xlib.h"

namespace qf::x11 {

// True when the client window supports the ping (its WM_PROTOCOLS names _NET_WM_PING) and
// answered within the limit.
bool ping_client(Display* display, Window client, std::chrono::milliseconds limit);

}  // namespace qf::x11
