// The accessibility bus: the one place that sends calls to other applications' accessibility
// objects on Linux. Calls go over an application's own peer-to-peer link when it offers one
// (peer_link.h), otherwise over a private GDBus connection to the bus that org.a11y.Bus on the
// session bus names; one at a time or a batch at once (call_all), each bounded by the
// messaging timeout. Every call
// that goes out is counted as a round trip where it is sent (applications talk to libatspi
// over private peer-to-peer links, so nothing outside this process could count them), and
// passes the request's budget first (call_budget.h): past the deadline, or to an application
// that timed out twice in this request, nothing is sent and the call fails as a timeout would.
//
// GLib reports its own troubles on standard error; this process writes nothing there, so the
// bus installs a log writer that drops them.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atspi/call_budget.h"

namespace qf::atspi {

// The messaging timeout: how long one call waits for an application (the Mac's 0.25 s).
inline constexpr int kMessagingTimeoutMs = 250;

struct VariantFree {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
// An owned GVariant, released exactly once.
using Variant = std::unique_ptr<GVariant, VariantFree>;

struct ObjectFree {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectFree>;

// One accessible object: the unique bus name of its application and its object path.
struct ObjectRef {
  std::string app;
  std::string path;
  bool operator==(const ObjectRef&) const = default;
  auto operator<=>(const ObjectRef&) const = default;
};

inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";

// Floating arguments of a call that is not sent must still be released.
void drop_arguments(GVariant* arguments);

class AccessibilityBus {
 public:
  // Connects to the session bus named by the environment and to the accessibility bus it
  // names; nullptr when either cannot be reached.
  static std::unique_ptr<AccessibilityBus> connect();

  // A method call to an application's object; the reply's body, or nothing when the call
  // failed, timed out or was not sent. `reply_type` checks the reply's signature.
  Variant call(const ObjectRef& object, const char* interface, const char* method,
               GVariant* arguments, const char* reply_type);
  // Calls to one application's objects sent together and waited for together: the application
  // answers them in one pass of its main loop, where one call at a time costs it, and this
  // process, a wake-up each. Each is counted as a round trip and bounded by the messaging
  // timeout; a wait that ran out counts once against the application. The replies in the
  // calls' order, each empty where its call failed or was not sent.
  struct Call {
    std::string path;
    const char* interface;
    const char* method;
    GVariant* arguments;  // floating, or nullptr: taken by the call
    const char* reply_type;
  };
  std::vector<Variant> call_all(const std::string& app, const std::vector<Call>& calls);
  // A property of an application's object (org.freedesktop.DBus.Properties.Get), unboxed.
  Variant property(const ObjectRef& object, const char* interface, const char* name);
  // A call to the accessibility bus's own services (the registry, the bus daemon): not an
  // application's, so never skipped, but counted.
  Variant call_service(const char* destination, const char* path, const char* interface,
                       const char* method, GVariant* arguments, const char* reply_type);
  // The same on the session bus (org.a11y.Bus and its Status switches).
  Variant call_session(const char* destination, const char* path, const char* interface,
                       const char* method, GVariant* arguments, const char* reply_type);

  // The process id behind an application's unique bus name, asked once per connection
  // (the bus daemon answers for it: GetConnectionUnixProcessID).
  std::optional<int32_t> pid_of(const std::string& app);
  // The toolkit an application names on its application object, asked once per application
  // (answered once, it does not change): ToolkitName ("gtk" for GTK 3, "GTK" for GTK 4), and
  // the major number of its Version.
  struct Toolkit {
    std::string name;
    int major = 0;
  };
  Toolkit toolkit_of(const std::string& app);
  // The applications registered with the accessibility registry, in its order.
  std::vector<std::string> applications();

 private:
  AccessibilityBus(Connection session, Connection accessibility);
  Variant send(GDBusConnection* connection, const char* destination, const char* path,
               const char* interface, const char* method, GVariant* arguments,
               const char* reply_type, int timeout_ms, bool* timed_out);

  // The connection calls to `app` go over: its peer link, asked for and opened once per
  // application (a unique name is never given twice), or the bus.
  GDBusConnection* connection_for(const std::string& app);

  Connection session_;
  Connection accessibility_;
  std::map<std::string, std::optional<int32_t>> pids_;
  std::map<std::string, Connection> links_;
  std::map<std::string, Toolkit> toolkits_;  // nullptr: the application is asked over the bus
};

}  // namespace qf::atspi
