// Reading attributes: every Core Foundation value that comes back is owned by a CFRef for
// exactly the time it is looked at, and turned into text, a truth value or element handles.
#include "platform/macos/cf_values.h"
#include "platform/macos_ax/access.h"
#include "protocol/number_text.h"

namespace qf {
namespace {

// The CFRef is empty when the element is null, the budget skips the call, the call fails, or the
// answer is kCFNull. Callers therefore see either a real value or nothing.
CFRef<CFTypeRef> copy_attribute(AXUIElementRef element, std::string_view attribute) {
  CFRef<CFTypeRef> value;
  if (element == nullptr) return value;
  const CFRef<CFStringRef> name = make_cf_string(attribute);
  const std::optional<AXError> error = ask(element, [&] {
    return AXUIElementCopyAttributeValue(element, name.get(), value.out());
  });
  // A failed call leaves nothing we may rely on; kCFNull stands for an unsupported attribute.
  if (error != kAXErrorSuccess || is_absent_value(value.get())) value.reset();
  return value;
}

bool is_element(CFTypeRef value) { return is_cf_type(value, AXUIElementGetTypeID()); }

// Texts of a CFArray of names, in order; entries that are not text are skipped.
std::vector<std::string> texts_of_array(CFTypeRef value) {
  std::vector<std::string> texts;
  if (!is_cf_type(value, CFArrayGetTypeID())) return texts;
  const auto array = static_cast<CFArrayRef>(value);
  const CFIndex count = CFArrayGetCount(array);
  // Space is reserved for every entry; the result ends shorter when entries are skipped.
  texts.reserve(static_cast<std::size_t>(count));
  for (CFIndex i = 0; i < count; ++i) {
    if (std::optional<std::string> text = ax_string(CFArrayGetValueAtIndex(array, i))) {
      texts.push_back(std::move(*text));
    }
  }
  return texts;
}

}  // namespace

// kCFNull counts as absent just like a null pointer, so copy_attribute never hands it on.
bool is_absent_value(CFTypeRef value) {
  return value == nullptr || is_cf_type(value, CFNullGetTypeID());
}

// Gives the text of any value an attribute may hold: strings, the plain string of attributed
// strings, numbers, and booleans as "true" or "false". Every other type, and null, give nullopt.
std::optional<std::string> ax_string(CFTypeRef value) {
  if (value == nullptr) return std::nullopt;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) return string_of(static_cast<CFStringRef>(value));
  if (type == CFAttributedStringGetTypeID()) {
    CFStringRef plain = CFAttributedStringGetString(static_cast<CFAttributedStringRef>(value));
    if (plain == nullptr) return std::nullopt;
    return string_of(plain);
  }
  if (type == CFNumberGetTypeID()) {
    // Numbers that exact_int64_of reads as an int64 print as decimal digits. Others go through
    // their double value to shortest_fixed_text, and a number that will not convert gives nullopt.
    if (std::optional<int64_t> exact = exact_int64_of(value)) return std::to_string(*exact);
    double real = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberFloat64Type, &real)) {
      return std::nullopt;
    }
    return shortest_fixed_text(real);
  }
  if (type == CFBooleanGetTypeID()) {
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
  }
  return std::nullopt;
}

// Only a CFBoolean that is true counts. A number 1, the text "true" or an absent value are all
// false, so read_bool gives false for any attribute it cannot read.
bool truth_of(CFTypeRef value) {
  return is_cf_type(value, CFBooleanGetTypeID()) &&
         CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

AXElement element_of(CFTypeRef value) {
  if (!is_element(value)) return {};
  // value is borrowed, because the caller's CFRef still owns it, so the handle is made with retain
  // rather than adopt.
  return AXElement::retain(static_cast<AXUIElementRef>(value));
}

std::vector<AXElement> elements_of(CFTypeRef value) {
  std::vector<AXElement> elements;
  if (!is_cf_type(value, CFArrayGetTypeID())) return elements;
  const auto array = static_cast<CFArrayRef>(value);
  const CFIndex count = CFArrayGetCount(array);
  elements.reserve(static_cast<std::size_t>(count));
  for (CFIndex i = 0; i < count; ++i) {
    const void* entry = CFArrayGetValueAtIndex(array, i);
    // Anything but an element would be handed to element calls later; leave it out.
    if (!is_element(entry)) continue;
    elements.push_back(AXElement::retain(static_cast<AXUIElementRef>(entry)));
  }
  return elements;
}

std::optional<std::string> read_text(AXUIElementRef element, std::string_view attribute) {
  const CFRef<CFTypeRef> value = copy_attribute(element, attribute);
  return ax_string(value.get());
}

bool read_bool(AXUIElementRef element, std::string_view attribute) {
  const CFRef<CFTypeRef> value = copy_attribute(element, attribute);
  return truth_of(value.get());
}

// Costs one round trip that lists every attribute name, then compares exactly. A skipped or failed
// call reads as false, the same as an unsupported attribute.
bool has_attribute(AXUIElementRef element, std::string_view attribute) {
  if (element == nullptr) return false;
  CFRef<CFArrayRef> names;
  if (ask(element, [&] { return AXUIElementCopyAttributeNames(element, names.out()); }) !=
      kAXErrorSuccess) {
    return false;
  }
  for (const std::string& name : texts_of_array(names.get())) {
    if (name == attribute) return true;
  }
  return false;
}

AXElement read_element(AXUIElementRef element, std::string_view attribute) {
  const CFRef<CFTypeRef> value = copy_attribute(element, attribute);
  return element_of(value.get());
}

std::vector<AXElement> read_elements(AXUIElementRef element, std::string_view attribute) {
  const CFRef<CFTypeRef> value = copy_attribute(element, attribute);
  return elements_of(value.get());
}

// Empty both when the element has no actions and when it could not be asked; callers cannot tell
// these apart.
std::vector<std::string> action_names(AXUIElementRef element) {
  if (element == nullptr) return {};
  CFRef<CFArrayRef> names;
  if (ask(element, [&] { return AXUIElementCopyActionNames(element, names.out()); }) !=
      kAXErrorSuccess) {
    return {};
  }
  return texts_of_array(names.get());
}

// An unreadable role reads as "AXUnknown", which is_sensitive_role treats as sensitive.
std::string read_role(AXUIElementRef element) {
  return read_text(element, "AXRole").value_or("AXUnknown");
}

}  // namespace qf
