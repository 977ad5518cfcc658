/* A screen locker for the tests: owns org.freedesktop.ScreenSaver on the session bus and
 * answers GetActive with its state, which the test sets by writing "lock" or "unlock" lines on
 * its standard input. Prints "ready" once the name is owned and "state: locked|unlocked"
 * after each change. A locker that is present but silent is this program stopped (SIGSTOP). */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

static const char introspection[] =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='GetActive'><arg type='b' direction='out'/></method>"
    "</interface></node>";

static gboolean locked = FALSE;

static void on_call(GDBusConnection *connection, const gchar *sender, const gchar *path,
                    const gchar *interface, const gchar *method, GVariant *parameters,
                    GDBusMethodInvocation *invocation, gpointer unused) {
  (void)connection, (void)sender, (void)path, (void)interface, (void)parameters, (void)unused;
  if (strcmp(method, "GetActive") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", locked));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no such method");
  }
}

static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};

static void on_name_acquired(GDBusConnection *connection, const gchar *name, gpointer unused) {
  (void)connection, (void)name, (void)unused;
  printf("ready\n");
}

static void on_name_lost(GDBusConnection *connection, const gchar *name, gpointer loop) {
  (void)connection, (void)name;
  g_main_loop_quit(loop);
}

static gboolean on_input(GIOChannel *channel, GIOCondition condition, gpointer loop) {
  (void)condition;
  gchar *line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(loop);
    return FALSE;
  }
  if (strncmp(line, "lock", 4) == 0) locked = TRUE;
  if (strncmp(line, "unlock", 6) == 0) locked = FALSE;
  printf("state: %s\n", locked ? "locked" : "unlocked");
  g_free(line);
  return TRUE;
}

int main(int argc, char **argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  locked = argc > 1 && strcmp(argv[1], "locked") == 0;
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
  if (bus == NULL) return 1;
  GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(introspection, NULL);
  g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver", node->interfaces[0],
                                    &vtable, NULL, NULL, NULL);
  g_bus_own_name_on_connection(bus, "org.freedesktop.ScreenSaver", G_BUS_NAME_OWNER_FLAGS_NONE,
                               on_name_acquired, on_name_lost, loop, NULL);
  GIOChannel *input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, loop);
  g_main_loop_run(loop);
  return 0;
}
