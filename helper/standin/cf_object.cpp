// The CF object model: every object registers itself while it lives, so that a handle can be
// checked before use (a released or foreign pointer aborts instead of reading freed memory)
// and so that tests can count what a request left alive.
#include "standin/cf_object.h"

#include <unordered_set>

#include "standin/fatal.h"
#include "standin/utf_conversion.h"

namespace standin {
namespace {

// Never destroyed, so that objects released during static destruction still find it.
std::unordered_set<const CFObject*>& registry() {
  // Holds the address of every live object, immortal ones included; object_of checks membership
  // here.
  static auto* objects = new std::unordered_set<const CFObject*>();
  return *objects;
}

// Objects constructed but not yet destroyed, excluding immortal constants; live_objects reports it
// so tests can see what was left alive.
long live_count = 0;

}  // namespace

CFTypeID type_id_of(CFKind kind) {
  // Distinct, non-zero, and stable within a build; the values themselves carry no meaning.
  return 1 + static_cast<CFTypeID>(kind);
}

// Registration happens in the base constructor, so every subclass object can be checked from the
// moment it exists until its destructor reaches the base part.
CFObject::CFObject(CFKind kind_, bool immortal_) : kind(kind_), immortal(immortal_) {
  registry().insert(this);
  if (!immortal) ++live_count;
}

// Erasing the address makes any later use of the handle abort in object_of. The count drops only
// for objects the constructor counted.
CFObject::~CFObject() {
  registry().erase(this);
  if (!immortal) --live_count;
}

long live_objects() { return live_count; }

// Validation is by address only: the ref must be non-null and registered. The const_cast lets
// callers change fields such as refcount through CF's const references.
CFObject* object_of(CFTypeRef ref) {
  if (ref == nullptr) fatal("a NULL CF reference was passed where an object is required");
  const auto* object = static_cast<const CFObject*>(ref);
  if (registry().count(object) == 0) {
    fatal("a CF reference was used after its last release (or was never a CF object)");
  }
  return const_cast<CFObject*>(object);
}

CFStringObject::CFStringObject(std::u16string units_, bool immortal_)
    : CFObject(CFKind::string, immortal_), units(std::move(units_)) {}

// The inner string is made with the default count of 1; the wrapper owns that reference and its
// destructor releases it.
CFAttributedStringObject::CFAttributedStringObject(std::u16string units)
    : CFObject(CFKind::attributed_string),
      string(static_cast<CFStringRef>(ref_of(new CFStringObject(std::move(units))))) {}

CFAttributedStringObject::~CFAttributedStringObject() { CFRelease(string); }

// Fills real as well as integer, so a reader of either field sees the value. The double
// constructor leaves integer at 0.
CFNumberObject::CFNumberObject(int64_t value)
    : CFObject(CFKind::number), is_float(false), integer(value), real(static_cast<double>(value)) {}

CFNumberObject::CFNumberObject(double value)
    : CFObject(CFKind::number), is_float(true), real(value) {}

// Booleans are always created immortal, so they are never counted or freed.
CFBooleanObject::CFBooleanObject(bool value_) : CFObject(CFKind::boolean, true), value(value_) {}

// Takes over references the caller already holds; nothing is retained here, and the destructor
// releases each one.
CFArrayObject::CFArrayObject(std::vector<CFTypeRef> retained_values)
    : CFObject(CFKind::array), values(std::move(retained_values)) {}

CFArrayObject::~CFArrayObject() {
  for (CFTypeRef value : values) CFRelease(value);
}

CFDictionaryObject::CFDictionaryObject(
    std::vector<std::pair<CFTypeRef, CFTypeRef>> retained_entries)
    : CFObject(CFKind::dictionary), entries(std::move(retained_entries)) {}

// Releases every key and value, matching the references taken over at construction.
CFDictionaryObject::~CFDictionaryObject() {
  for (auto& [key, value] : entries) {
    CFRelease(key);
    CFRelease(value);
  }
}

AXValueObject::AXValueObject(AXValueType type, CGRect rect_)
    : CFObject(CFKind::ax_value), value_type(type), rect(rect_) {}

// The rect is zeroed so the field is defined even though this kind carries only the error code.
AXValueObject::AXValueObject(AXError error_)
    : CFObject(CFKind::ax_value),
      value_type(kAXValueTypeAXError),
      rect{CGPoint{0, 0}, CGSize{0, 0}},
      error(error_) {}

// The element is held weakly, so a handle that outlives its element does not keep it alive.
AXElementObject::AXElementObject(Target target_, int32_t pid_, std::weak_ptr<Element> element_)
    : CFObject(CFKind::ax_element), target(target_), pid(pid_), element(std::move(element_)) {}

CGEventObject::CGEventObject() : CFObject(CFKind::event) {}

CGEventSourceObject::CGEventSourceObject(CGEventSourceStateID state_)
    : CFObject(CFKind::event_source), state(state_) {}

// ---------------------------------------------------------------- makers
CFStringRef make_string(std::string_view utf8) {
  return static_cast<CFStringRef>(ref_of(new CFStringObject(utf16_of(utf8))));
}

// An attributed string is unwrapped to its inner string, so both kinds read as text; any other
// kind aborts.
std::string string_utf8(CFStringRef string) {
  const CFObject* object = object_of(string);
  if (object->kind == CFKind::attributed_string) {
    return string_utf8(static_cast<const CFAttributedStringObject*>(object)->string);
  }
  if (object->kind != CFKind::string) fatal("string_utf8 was given a CF object that is not a string");
  return utf8_of(static_cast<const CFStringObject*>(object)->units);
}

CFNumberRef make_number(int64_t value) {
  return static_cast<CFNumberRef>(ref_of(new CFNumberObject(value)));
}

CFNumberRef make_number(double value) {
  return static_cast<CFNumberRef>(ref_of(new CFNumberObject(value)));
}

CFArrayRef make_array_adopting(std::vector<CFTypeRef> owned_values) {
  // Each value is checked before the array takes it over, so a null or dead value aborts before
  // any object is built.
  for (CFTypeRef value : owned_values) object_of(value);
  return static_cast<CFArrayRef>(ref_of(new CFArrayObject(std::move(owned_values))));
}

// Keys and values are each checked the same way before they are taken over.
CFDictionaryRef make_dictionary_adopting(std::vector<std::pair<CFTypeRef, CFTypeRef>> owned) {
  for (auto& [key, value] : owned) {
    object_of(key);
    object_of(value);
  }
  return static_cast<CFDictionaryRef>(ref_of(new CFDictionaryObject(std::move(owned))));
}

}  // namespace standin
