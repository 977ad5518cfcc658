/*
 * Decides whether the X11 screen is locked by asking each possible locker and keeping the
 * strictest answer. logind and the two ScreenSaver services are asked over D-Bus through call,
 * which keeps the reply and whether logind reported no session for this process; xscreensaver is
 * checked through X properties on the root and its children. stricter relies on the enum order
 * absent < unlocked < locked, so one locked answer beats all others and absent survives only when
 * every locker is absent. screen_locked then looks for a full-monitor override-redirect window
 * only when some locker is present but says unlocked.
 */
#include "platform/x11/screen_lock.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstring>

#include "platform/desktop_state.h"
#include "platform/x11/connection.h"
#include "platform/x11/message_buses.h"
#include "platform/x11/properties.h"
#include "platform/x11/windows.h"

namespace qf::x11 {
namespace {

// A method call's reply, or nullptr with the error's name kept.
struct Reply {
  // Owned reference, released when the Reply is destroyed; callers read it but never unref it.
  GVariant* value = nullptr;
  // Set only when the call failed with logind's NoSessionForPID error, in which case value is
  // nullptr.
  bool no_such_session = false;
  ~Reply() {
    if (value) g_variant_unref(value);
  }
};

// Runs a blocking D-Bus call limited to kLockerTimeout that never starts a service that is not
// running. A reply whose type differs from reply_type fails the call, so value stays nullptr.
// Parameters built with g_variant_new are floating and consumed by the call.
void call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
          const char* method, GVariant* parameters, const char* reply_type, Reply& reply) {
  GError* error = nullptr;
  reply.value = g_dbus_connection_call_sync(
      bus, name, path, interface, method, parameters,
      reply_type ? G_VARIANT_TYPE(reply_type) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      static_cast<int>(kLockerTimeout.count()), nullptr, &error);
  // Any failure, a timeout included, leaves value nullptr; only the remote error name is kept,
  // checked against NoSessionForPID.
  if (error) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    reply.no_such_session =
        remote && std::strcmp(remote, "org.freedesktop.login1.NoSessionForPID") == 0;
    g_free(remote);
    g_error_free(error);
  }
}

// Whether the name has an owner; a bus that does not answer this counts as owned.
bool name_owned(GDBusConnection* bus, const char* name) {
  Reply reply;
  call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
       "NameHasOwner", g_variant_new("(s)", name), "(b)", reply);
  // The bus itself gave no answer: the locker is taken as present, so its own silence later counts
  // as locked.
  if (!reply.value) return true;
  gboolean owned = FALSE;
  g_variant_get(reply.value, "(b)", &owned);
  return owned;
}

// Turns a boolean reply into an answer; a failed call or a variant that is not a boolean counts as
// locked. format "(v)" is a Properties.Get reply wrapping the boolean; otherwise the boolean sits
// directly in the tuple.
LockerAnswer boolean_answer(const Reply& reply, const char* format) {
  if (!reply.value) return LockerAnswer::locked;
  gboolean active = FALSE;
  if (std::strcmp(format, "(v)") == 0) {
    GVariant* inner = nullptr;
    g_variant_get(reply.value, "(v)", &inner);
    if (!inner || !g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN)) {
      // g_variant_get hands out a new reference for "v", so it is released on every path.
      if (inner) g_variant_unref(inner);
      return LockerAnswer::locked;
    }
    active = g_variant_get_boolean(inner);
    g_variant_unref(inner);
  } else {
    g_variant_get(reply.value, format, &active);
  }
  return active ? LockerAnswer::locked : LockerAnswer::unlocked;
}

// Uses the declaration order absent < unlocked < locked: stricter(unlocked, absent) is unlocked,
// stricter(unlocked, locked) is locked.
LockerAnswer stricter(LockerAnswer a, LockerAnswer b) { return a > b ? a : b; }

}  // namespace

// Asks logind for the LockedHint of the session holding this process: GetSessionByPID for its
// object path, then Properties.Get on that path.
LockerAnswer logind_lock() {
  GDBusConnection* system = message_bus(G_BUS_TYPE_SYSTEM);
  if (!system || !name_owned(system, "org.freedesktop.login1")) {
    return LockerAnswer::absent;
  }
  Reply session;
  call(system, "org.freedesktop.login1", "/org/freedesktop/login1",
       "org.freedesktop.login1.Manager", "GetSessionByPID",
       g_variant_new("(u)", static_cast<guint32>(getpid())), "(o)", session);
  // Outside any login session there is no session of ours to be locked.
  if (session.no_such_session) return LockerAnswer::absent;
  // Any other failure of the session lookup, a timeout included, counts as locked because logind
  // is present.
  if (!session.value) return LockerAnswer::locked;
  const gchar* path = nullptr;
  // "&o" borrows the string inside session.value, which lives until the function returns, past the
  // second call.
  g_variant_get(session.value, "(&o)", &path);
  Reply hint;
  call(system, "org.freedesktop.login1", path, "org.freedesktop.DBus.Properties", "Get",
       g_variant_new("(ss)", "org.freedesktop.login1.Session", "LockedHint"), "(v)", hint);
  return boolean_answer(hint, "(v)");
}

LockerAnswer screensaver_service_lock() {
  GDBusConnection* session = message_bus(G_BUS_TYPE_SESSION);
  if (!session) return LockerAnswer::absent;
  struct Service {
    const char* name;
    const char* path;
  };
  // Starts absent, so only an owned service can raise it, and each owned service can only raise it
  // further.
  LockerAnswer answer = LockerAnswer::absent;
  for (const Service& service : {Service{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                                 Service{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}}) {
    // A service without an owner is not asked, so it cannot cost a timeout.
    if (!name_owned(session, service.name)) continue;
    Reply reply;
    call(session, service.name, service.path, service.name, "GetActive", nullptr, "(b)",
         reply);
    answer = stricter(answer, boolean_answer(reply, "(b)"));
  }
  return answer;
}

// xscreensaver counts only while some child of the root carries _SCREENSAVER_VERSION, because the
// root's status property outlives the program.
LockerAnswer xscreensaver_lock() {
  auto connected = connection();
  if (!connected.ok()) return LockerAnswer::absent;
  Display* display = *connected;
  ErrorTrap trap(display);
  const Window root = DefaultRootWindow(display);
  Window root_return = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  bool alive = false;
  if (XQueryTree(display, root, &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !alive; ++i) {
      alive = has_property(display, children[i], "_SCREENSAVER_VERSION");
    }
  }
  if (children) XFree(children);
  if (!alive) return LockerAnswer::absent;
  std::vector<unsigned long> status = long_property(display, root, "_SCREENSAVER_STATUS", XA_INTEGER);
  (void)trap.failed();
  if (status.empty()) return LockerAnswer::locked;  // alive and silent
  // Only the first value counts: it is compared with the LOCK and BLANK atoms, and any other value
  // counts as unlocked.
  const bool dark = status[0] == atom(display, "LOCK") || status[0] == atom(display, "BLANK");
  return dark ? LockerAnswer::locked : LockerAnswer::unlocked;
}

}  // namespace qf::x11

namespace qf {

// Any locked answer locks. When every locker is absent the screen is unlocked without looking at
// windows; only a present but unlocked locker leads to the curtain check.
bool screen_locked() {
  using x11::LockerAnswer;
  const LockerAnswer answer = x11::stricter(
      x11::logind_lock(), x11::stricter(x11::screensaver_service_lock(), x11::xscreensaver_lock()));
  if (answer == LockerAnswer::locked) return true;
  if (answer == LockerAnswer::absent) return false;
  // A locker runs and says unlocked: its curtain over a monitor still says otherwise.
  auto display = x11::connection();
  // A display connection that cannot be had here counts as unlocked.
  return display.ok() && x11::covering_override_redirect(*display);
}

}  // namespace qf
