// AXUIElementSetAttributeValue and the built-in effects of a write.
//
// Choices that follow macOS where the simulation has to pick:
// - Only attributes the element lists in `settable` accept writes; any other name, whether
//   the element has it or not, answers kAXErrorAttributeUnsupported, as applications answer a
//   write to an attribute that is not settable. AXFrontmost of the application element is
//   always settable, as every application's is (an `errors` entry can still refuse it).
// - The value must have the attribute's form: a CFBoolean for a truth value (AXFocused,
//   AXMinimized, AXFrontmost, AXSelected, AXEnabled, AXManualAccessibility,
//   AXEnhancedUserInterface, or any attribute holding one), a CFString for a text, a CFNumber
//   for a number; an attribute without a value takes any of the three. Anything else, and
//   writes to geometry or element attributes, answer kAXErrorIllegalArgument.
// - Writing AXMinimized takes the window off screen (or back on); writing AXFrontmost true
//   makes the application the active one (make_frontmost); writing an accessibility switch
//   starts or tears down the application's web content (note_switch_write). Then the action
//   hook runs.
#include <set>
#include <variant>

#include "standin/accessibility_internal.h"
#include "standin/hooks.h"

namespace standin::ax {
namespace {

const std::set<std::string> kTruthValues = {"AXFocused",  "AXMinimized",
                                            "AXFrontmost", "AXSelected",
                                            "AXEnabled",  "AXManualAccessibility",
                                            "AXEnhancedUserInterface"};

enum class Form { none, text, number, truth, other };

Form form_of(const AttributeValue& value) {
  if (std::holds_alternative<Unreadable>(value)) return Form::none;
  if (std::holds_alternative<std::string>(value) || std::holds_alternative<AttributedText>(value))
    return Form::text;
  if (std::holds_alternative<int64_t>(value) || std::holds_alternative<double>(value))
    return Form::number;
  if (std::holds_alternative<bool>(value)) return Form::truth;
  return Form::other;
}

// The value to store, or nullopt when `value` does not fit the attribute.
std::optional<AttributeValue> accepted_value(const Element& element, const std::string& name,
                                             CFTypeRef value) {
  auto it = element.attributes.find(name);
  Form current = it == element.attributes.end() ? Form::none : form_of(it->second);
  if (current == Form::none && kTruthValues.count(name) != 0) current = Form::truth;

  const CFObject* object = object_of(value);
  switch (object->kind) {
    case CFKind::boolean:
      if (current != Form::none && current != Form::truth) return std::nullopt;
      return AttributeValue(static_cast<const CFBooleanObject*>(object)->value);
    case CFKind::string: {
      if (current != Form::none && current != Form::text) return std::nullopt;
      std::string text = string_utf8(static_cast<CFStringRef>(value));
      if (it != element.attributes.end() && std::holds_alternative<AttributedText>(it->second))
        return AttributeValue(AttributedText{std::move(text)});
      return AttributeValue(std::move(text));
    }
    case CFKind::number: {
      if (current != Form::none && current != Form::number) return std::nullopt;
      const auto* number = static_cast<const CFNumberObject*>(object);
      if (number->is_float) return AttributeValue(number->real);
      return AttributeValue(number->integer);
    }
    default:
      return std::nullopt;
  }
}

void apply_write(const Resolved& target, const std::string& name, AttributeValue value) {
  Element& element = *target.element;
  if (target.application() && name == "AXFrontmost") {
    // The application states AXFrontmost only when it lists it; otherwise it is computed.
    if (std::get<bool>(value)) {
      make_frontmost(*target.app);
    } else if (auto it = element.attributes.find(name); it != element.attributes.end()) {
      it->second = std::move(value);
    }
    return;
  }
  if (name == "AXMinimized") {
    if (auto number = window_number_of(*target.app, target.element))
      set_window_on_screen(*number, !std::get<bool>(value));
  }
  element.attributes[name] = std::move(value);
  if (target.application() &&
      (name == "AXManualAccessibility" || name == "AXEnhancedUserInterface")) {
    note_switch_write(*target.app);
  }
}

}  // namespace
}  // namespace standin::ax

extern "C" AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                                CFTypeRef value) {
  using namespace standin;
  ax::enter_call();
  auto name = ax::name_of(attribute);
  if (!name || value == nullptr) return kAXErrorIllegalArgument;
  ax::Resolved target;
  if (AXError error = ax::resolve(element, target)) return error;
  if (target.system_wide()) return kAXErrorAttributeUnsupported;

  const Element& current = *target.element;
  if (auto it = current.errors.find(*name); it != current.errors.end()) return it->second;
  bool settable =
      current.settable.count(*name) != 0 || (target.application() && *name == "AXFrontmost");
  if (!settable) return kAXErrorAttributeUnsupported;
  auto stored = ax::accepted_value(current, *name, value);
  if (!stored) return kAXErrorIllegalArgument;

  ax::apply_write(target, *name, std::move(*stored));
  run_action_hook(target.element, *name);
  return kAXErrorSuccess;
}
