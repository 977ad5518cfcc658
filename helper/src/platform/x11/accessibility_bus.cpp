#include "platform/x11/accessibility_bus.h"

#include <gio/gio.h>

#include "platform/x11/message_buses.h"
#include "platform/x11/properties.h"

namespace qf::x11 {

bool accessibility_bus_reachable(Display* display) {
  if (has_property(display, DefaultRootWindow(display), "AT_SPI_BUS")) return true;
  GDBusConnection* bus = message_bus(G_BUS_TYPE_SESSION);
  if (bus == nullptr) return false;
  // The launcher starts on demand: this call may start it.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  bool present = false;
  if (reply) {
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    present = address && *address;
    g_variant_unref(reply);
  }
  return present;
}

}  // namespace qf::x11
