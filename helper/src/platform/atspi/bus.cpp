#include "platform/atspi/bus.h"

#include "diagnostics/request_counters.h"
#include "platform/atspi/peer_link.h"

#include <algorithm>
#include <cstdlib>

namespace qf::atspi {
namespace {

GLogWriterOutput drop_log(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}
void drop_old_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Once per process: GLib's warnings would otherwise go to standard error.
void silence_glib() {
  static const bool done = [] {
    g_log_set_writer_func(drop_log, nullptr, nullptr);
    g_log_set_default_handler(drop_old_log, nullptr);
    return true;
  }();
  (void)done;
}

Connection open_connection(const char* address) {
  if (address == nullptr || *address == '\0') return nullptr;
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (connection == nullptr) return nullptr;
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return Connection(connection);
}

// How long the buses themselves may take: they are daemons of the session, not applications,
// but a wedged one must not hold a request for ever either.
constexpr int kServiceTimeoutMs = 1000;

}  // namespace

void drop_arguments(GVariant* arguments) {
  if (arguments != nullptr) g_variant_unref(g_variant_ref_sink(arguments));
}

AccessibilityBus::AccessibilityBus(Connection session, Connection accessibility)
    : session_(std::move(session)), accessibility_(std::move(accessibility)) {}

std::unique_ptr<AccessibilityBus> AccessibilityBus::connect() {
  silence_glib();
  GError* error = nullptr;
  gchar* session_address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  Connection session = open_connection(session_address);
  g_free(session_address);
  if (!session) return nullptr;
  // org.a11y.Bus names the accessibility bus; its launcher starts it on demand.
  GVariant* reply = g_dbus_connection_call_sync(
      session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kServiceTimeoutMs, nullptr, &error);
  count_round_trip();
  if (error != nullptr) g_error_free(error);
  if (reply == nullptr) return nullptr;
  Variant owned(reply);
  const gchar* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  Connection accessibility = open_connection(address);
  if (!accessibility) return nullptr;
  return std::unique_ptr<AccessibilityBus>(
      new AccessibilityBus(std::move(session), std::move(accessibility)));
}

Variant AccessibilityBus::send(GDBusConnection* connection, const char* destination,
                               const char* path, const char* interface, const char* method,
                               GVariant* arguments, const char* reply_type, int timeout_ms,
                               bool* timed_out) {
  GError* error = nullptr;
  count_round_trip();
  GVariant* reply = g_dbus_connection_call_sync(
      connection, destination, path, interface, method, arguments,
      reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
  if (error != nullptr) {
    if (timed_out != nullptr) *timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    g_error_free(error);
  }
  return Variant(reply);
}

Variant AccessibilityBus::call(const ObjectRef& object, const char* interface,
                               const char* method, GVariant* arguments, const char* reply_type) {
  GDBusConnection* connection = may_ask(*this, object.app) ? connection_for(object.app) : nullptr;
  if (connection == nullptr) {
    drop_arguments(arguments);
    return nullptr;
  }
  // Over a peer link the application is the only one at the other end: no destination.
  const char* destination = connection == accessibility_.get() ? object.app.c_str() : nullptr;
  bool timed_out = false;
  Variant reply = send(connection, destination, object.path.c_str(), interface, method,
                       arguments, reply_type, kMessagingTimeoutMs, &timed_out);
  if (timed_out) note_timeout(*this, object.app);
  return reply;
}

GDBusConnection* AccessibilityBus::connection_for(const std::string& app) {
  if (const auto known = links_.find(app); known != links_.end()) {
    return known->second ? known->second.get() : accessibility_.get();
  }
  bool timed_out = false;
  Variant reply = send(accessibility_.get(), app.c_str(), kRootPath, "org.a11y.atspi.Application",
                       "GetApplicationBusAddress", nullptr, "(s)", kMessagingTimeoutMs,
                       &timed_out);
  if (timed_out) {
    // Not settled: a stopped application is asked again in a later request, and this call,
    // like any, is not sent once its budget gave up on it.
    note_timeout(*this, app);
    return may_ask(*this, app) ? accessibility_.get() : nullptr;
  }
  Connection link;
  if (reply) {
    const gchar* address = nullptr;
    g_variant_get(reply.get(), "(&s)", &address);
    if (const std::optional<int32_t> pid = pid_of(app)) {
      link = open_peer_link(address, *pid, kMessagingTimeoutMs);
    }
  }
  GDBusConnection* connection = link ? link.get() : accessibility_.get();
  links_[app] = std::move(link);
  return connection;
}

Variant AccessibilityBus::property(const ObjectRef& object, const char* interface,
                                   const char* name) {
  Variant reply = call(object, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", interface, name), "(v)");
  if (!reply) return nullptr;
  GVariant* inner = nullptr;
  g_variant_get(reply.get(), "(v)", &inner);
  return Variant(inner);
}

Variant AccessibilityBus::call_service(const char* destination, const char* path,
                                       const char* interface, const char* method,
                                       GVariant* arguments, const char* reply_type) {
  return send(accessibility_.get(), destination, path, interface, method, arguments, reply_type,
              kServiceTimeoutMs, nullptr);
}

Variant AccessibilityBus::call_session(const char* destination, const char* path,
                                       const char* interface, const char* method,
                                       GVariant* arguments, const char* reply_type) {
  return send(session_.get(), destination, path, interface, method, arguments, reply_type,
              kServiceTimeoutMs, nullptr);
}

std::optional<int32_t> AccessibilityBus::pid_of(const std::string& app) {
  if (const auto known = pids_.find(app); known != pids_.end()) return known->second;
  std::optional<int32_t> pid;
  if (Variant reply = call_service("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                   g_variant_new("(s)", app.c_str()), "(u)")) {
    guint32 value = 0;
    g_variant_get(reply.get(), "(u)", &value);
    if (value <= static_cast<guint32>(INT32_MAX)) pid = static_cast<int32_t>(value);
  }
  pids_[app] = pid;
  return pid;
}

AccessibilityBus::Toolkit AccessibilityBus::toolkit_of(const std::string& app) {
  if (const auto known = toolkits_.find(app); known != toolkits_.end()) return known->second;
  // One property at a time: GTK 3's bridge refuses GetAll on the application object.
  const ObjectRef root{app, kRootPath};
  Variant name = property(root, "org.a11y.atspi.Application", "ToolkitName");
  Variant version = name ? property(root, "org.a11y.atspi.Application", "Version") : nullptr;
  if (!name || !version || !g_variant_is_of_type(name.get(), G_VARIANT_TYPE_STRING) ||
      !g_variant_is_of_type(version.get(), G_VARIANT_TYPE_STRING)) {
    return Toolkit{};  // asked again next time: the application may have been busy
  }
  Toolkit toolkit{g_variant_get_string(name.get(), nullptr),
                  std::atoi(g_variant_get_string(version.get(), nullptr))};
  toolkits_[app] = toolkit;
  return toolkit;
}

std::vector<std::string> AccessibilityBus::applications() {
  std::vector<std::string> apps;
  Variant reply = call_service("org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Accessible",
                               "GetChildren", nullptr, "(a(so))");
  if (!reply) return apps;
  GVariantIter* iter = nullptr;
  g_variant_get(reply.get(), "(a(so))", &iter);
  const gchar* name = nullptr;
  const gchar* path = nullptr;
  while (g_variant_iter_next(iter, "(&s&o)", &name, &path)) apps.emplace_back(name);
  g_variant_iter_free(iter);
  return apps;
}

}  // namespace qf::atspi
