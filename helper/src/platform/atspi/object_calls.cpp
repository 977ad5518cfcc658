#include "platform/atspi/object_calls.h"

#include <cmath>

#include "protocol/number_text.h"

namespace qf::atspi {
namespace {

constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kActionInterface = "org.a11y.atspi.Action";
constexpr const char* kValueInterface = "org.a11y.atspi.Value";

bool boolean_reply(const Variant& reply) {
  if (!reply) return false;
  gboolean done = FALSE;
  g_variant_get(reply.get(), "(b)", &done);
  return done != FALSE;
}

}  // namespace

AccessibilityBus::Call read_call(Read read, const std::string& path) {
  switch (read) {
    case Read::extents:
      return {path, kComponent, "GetExtents", g_variant_new("(u)", 0u), "((iiii))"};
    case Read::actions:
      return {path, kActionInterface, "GetActions", nullptr, "(a(sss))"};
    case Read::text:
      return {path, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)"};
    case Read::value:
      break;
  }
  return {path, "org.freedesktop.DBus.Properties", "GetAll",
          g_variant_new("(s)", kValueInterface), "(a{sv})"};
}

std::optional<Extents> extents_of(const Variant& reply) {
  if (!reply) return std::nullopt;
  Extents extents;
  g_variant_get(reply.get(), "((iiii))", &extents.x, &extents.y, &extents.width, &extents.height);
  return extents;
}

std::vector<std::string> actions_of(const Variant& reply) {
  std::vector<std::string> names;
  if (!reply) return names;
  GVariantIter* list = nullptr;
  g_variant_get(reply.get(), "(a(sss))", &list);
  const gchar *name, *description, *keys;
  while (g_variant_iter_next(list, "(&s&s&s)", &name, &description, &keys)) {
    names.emplace_back(name);
  }
  g_variant_iter_free(list);
  return names;
}

std::optional<std::string> text_of(const Variant& reply) {
  if (!reply) return std::nullopt;
  const gchar* text = nullptr;
  g_variant_get(reply.get(), "(&s)", &text);
  return std::string(text);
}

std::optional<ValueRange> value_of(const Variant& reply) {
  if (!reply) return std::nullopt;
  GVariant* dictionary = g_variant_get_child_value(reply.get(), 0);
  ValueRange range;
  const bool current = g_variant_lookup(dictionary, "CurrentValue", "d", &range.current);
  g_variant_lookup(dictionary, "MinimumValue", "d", &range.minimum);
  g_variant_lookup(dictionary, "MaximumValue", "d", &range.maximum);
  g_variant_lookup(dictionary, "MinimumIncrement", "d", &range.step);
  g_variant_unref(dictionary);
  if (!current) return std::nullopt;
  return range;
}

Variant read_alone(AccessibilityBus& bus, const ObjectRef& object, Read read) {
  const AccessibilityBus::Call call = read_call(read, object.path);
  return bus.call(object, call.interface, call.method, call.arguments, call.reply_type);
}

std::optional<Extents> object_extents(AccessibilityBus& bus, const ObjectRef& object) {
  return extents_of(read_alone(bus, object, Read::extents));
}

std::vector<std::string> object_actions(AccessibilityBus& bus, const ObjectRef& object) {
  return actions_of(read_alone(bus, object, Read::actions));
}

std::optional<std::string> object_text(AccessibilityBus& bus, const ObjectRef& object) {
  return text_of(read_alone(bus, object, Read::text));
}

std::optional<ValueRange> object_value(AccessibilityBus& bus, const ObjectRef& object) {
  return value_of(read_alone(bus, object, Read::value));
}

bool do_action(AccessibilityBus& bus, const ObjectRef& object, int32_t index) {
  return boolean_reply(
      bus.call(object, kActionInterface, "DoAction", g_variant_new("(i)", index), "(b)"));
}

bool grab_focus(AccessibilityBus& bus, const ObjectRef& object) {
  return boolean_reply(bus.call(object, kComponent, "GrabFocus", nullptr, "(b)"));
}

bool set_text_contents(AccessibilityBus& bus, const ObjectRef& object, const std::string& text) {
  return boolean_reply(bus.call(object, "org.a11y.atspi.EditableText", "SetTextContents",
                                g_variant_new("(s)", text.c_str()), "(b)"));
}

bool set_current_value(AccessibilityBus& bus, const ObjectRef& object, double value) {
  return static_cast<bool>(bus.call(
      object, "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", kValueInterface, "CurrentValue", g_variant_new_double(value)),
      nullptr));
}

bool scroll_to(AccessibilityBus& bus, const ObjectRef& object) {
  // ATSPI_SCROLL_ANYWHERE
  return boolean_reply(bus.call(object, kComponent, "ScrollTo", g_variant_new("(u)", 6u), "(b)"));
}

std::string number_text(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return shortest_fixed_text(value);
}

}  // namespace qf::atspi
