#include "platform/atspi/peer_link.h"

#include <cstring>

namespace qf::atspi {
namespace {

struct PendingLink {
  GDBusConnection* connection = nullptr;
  bool done = false;
};

void link_ready(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingLink*>(data);
  GError* error = nullptr;
  pending->connection = g_dbus_connection_new_for_address_finish(result, &error);
  if (error != nullptr) g_error_free(error);
  pending->done = true;
}

gboolean time_is_up(gpointer data) {
  g_cancellable_cancel(static_cast<GCancellable*>(data));
  return G_SOURCE_REMOVE;
}

bool other_end_is(GDBusConnection* connection, int32_t pid) {
  GIOStream* stream = g_dbus_connection_get_stream(connection);
  if (!G_IS_SOCKET_CONNECTION(stream)) return false;
  GSocket* socket = g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream));
  GError* error = nullptr;
  GCredentials* credentials = g_socket_get_credentials(socket, &error);
  if (error != nullptr) g_error_free(error);
  if (credentials == nullptr) return false;
  const pid_t peer = g_credentials_get_unix_pid(credentials, nullptr);
  g_object_unref(credentials);
  return peer == pid;
}

}  // namespace

bool acceptable_peer_address(const char* address) {
  if (address == nullptr) return false;
  // One address, one transport: a list would let the next entry be anything.
  if (std::strchr(address, ';') != nullptr) return false;
  return std::strncmp(address, "unix:path=", 10) == 0 ||
         std::strncmp(address, "unix:abstract=", 14) == 0;
}

Connection open_peer_link(const char* address, int32_t pid, int timeout_ms) {
  if (!acceptable_peer_address(address) || pid <= 0) return nullptr;
  // The handshake runs on GLib's worker thread; this thread waits on a context of its own so
  // that nothing else of the process is dispatched meanwhile.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  PendingLink pending;
  g_dbus_connection_new_for_address(address, G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT,
                                    nullptr, cancellable, link_ready, &pending);
  GSource* timer = g_timeout_source_new(static_cast<guint>(timeout_ms));
  g_source_set_callback(timer, time_is_up, cancellable, nullptr);
  g_source_attach(timer, context);
  // A cancelled handshake still reports, so the wait always ends with the link settled.
  while (!pending.done) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  Connection link(pending.connection);
  if (!link) return nullptr;
  g_dbus_connection_set_exit_on_close(link.get(), FALSE);
  if (!other_end_is(link.get(), pid)) {
    g_dbus_connection_close_sync(link.get(), nullptr, nullptr);
    return nullptr;
  }
  return link;
}

}  // namespace qf::atspi
