#include "platform/x11/message_buses.h"

namespace qf::x11 {
namespace {

GDBusConnection* g_session = nullptr;
GDBusConnection* g_system = nullptr;

}  // namespace

GDBusConnection* message_bus(GBusType type) {
  GDBusConnection*& kept = type == G_BUS_TYPE_SYSTEM ? g_system : g_session;
  if (kept != nullptr && g_dbus_connection_is_closed(kept)) {
    g_object_unref(kept);
    kept = nullptr;
  }
  if (kept == nullptr) {
    kept = g_bus_get_sync(type, nullptr, nullptr);
    if (kept != nullptr) g_dbus_connection_set_exit_on_close(kept, FALSE);
  }
  return kept;
}

}  // namespace qf::x11
