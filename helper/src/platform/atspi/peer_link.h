// An application's own peer-to-peer link. Toolkits that speak AT-SPI listen on a private
// socket besides the accessibility bus (Application.GetApplicationBusAddress names it); a call
// over it goes straight to the application instead of through the bus daemon, which halves the
// messages of every call and the processes each must wake. The link is used only when the
// process at its other end is the application itself, as the socket's credentials say: an
// application must not be able to send our calls, and what they carry, to another process.
#pragma once

#include <gio/gio.h>

#include <cstdint>

#include "platform/atspi/bus.h"

namespace qf::atspi {

// Whether `address` is a local socket address this engine would open: a Unix socket by path
// or abstract name, and nothing else (no network, no launcher).
bool acceptable_peer_address(const char* address);

// Opens the link at `address` and completes its handshake within `timeout_ms` (a stopped
// application must not hold the request), then keeps it only when its other end is `pid`.
// nullptr otherwise.
Connection open_peer_link(const char* address, int32_t pid, int timeout_ms);

}  // namespace qf::atspi
