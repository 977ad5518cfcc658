// The session and system message buses (D-Bus, through GIO), each connected once and kept for
// the life of the process: the lock is asked before every event, and a new connection costs
// an authentication each time. A bus whose connection closed is connected again at the next
// ask. A bus that goes away never ends the process (GIO's default for shared connections).
#pragma once

#include <gio/gio.h>

namespace qf::x11 {

// nullptr when the bus cannot be reached now. The connection stays owned here.
GDBusConnection* message_bus(GBusType type);

}  // namespace qf::x11
