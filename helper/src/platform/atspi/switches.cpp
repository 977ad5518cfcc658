/*
 * Turns on, and later back off, the session's IsEnabled flag on org.a11y.Status and an event
 * listener registered with the AT-SPI registry. switch_on and put_back share the two flags, so
 * put_back undoes only what switch_on itself achieved.
 */
#include "platform/atspi/switches.h"

namespace qf::atspi {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";

// True only when the Set call got a reply; nothing of the reply is read.
bool write_enabled(AccessibilityBus& bus, bool on) {
  return static_cast<bool>(bus.call_session(
      kBusName, kBusPath, kProperties, "Set",
      g_variant_new("(ssv)", kStatus, "IsEnabled", g_variant_new_boolean(on)), nullptr));
}

}  // namespace

std::optional<bool> accessibility_enabled(AccessibilityBus& bus) {
  Variant reply = bus.call_session(kBusName, kBusPath, kProperties, "Get",
                                   g_variant_new("(ss)", kStatus, "IsEnabled"), "(v)");
  if (!reply) return std::nullopt;
  GVariant* inner = nullptr;
  g_variant_get(reply.get(), "(v)", &inner);
  Variant value(inner);
  // A reply that is not a boolean counts as unreadable, like a failed call.
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
  return g_variant_get_boolean(value.get()) != FALSE;
}

bool AccessibilitySwitches::switch_on() {
  // The flag is written only when the read gave false. An unreadable or true flag is left alone,
  // and a failed write leaves enabled_by_us_ false, so put_back writes nothing back.
  if (!enabled_by_us_ && accessibility_enabled(bus_) == false && write_enabled(bus_, true)) {
    enabled_by_us_ = true;
  }
  // Already listening gives false, so only the call that registers returns true.
  if (listening_) return false;
  GVariantBuilder properties;
  // RegisterEvent takes a list of properties; an empty one is passed.
  g_variant_builder_init(&properties, G_VARIANT_TYPE("as"));
  listening_ = static_cast<bool>(bus_.call_service(
      kRegistry, kRegistryPath, kRegistry, "RegisterEvent",
      g_variant_new("(sass)", kListenerEvent, &properties, ""), nullptr));
  return listening_;
}

void AccessibilitySwitches::put_back() {
  const OwedAccessScope owed;
  if (listening_) {
    (void)bus_.call_service(kRegistry, kRegistryPath, kRegistry, "DeregisterEvent",
                            g_variant_new("(s)", kListenerEvent), nullptr);
    // Cleared whether or not DeregisterEvent got a reply, so a second put_back sends nothing.
    listening_ = false;
  }
  if (enabled_by_us_) {
    (void)write_enabled(bus_, false);
    enabled_by_us_ = false;
  }
}

}  // namespace qf::atspi
