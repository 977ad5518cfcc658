// The stand-in's CoreFoundation object model, shared by every stand-in source: one base
// object with a reference count, one subclass per CF type, and helpers to make and read the
// values that cross the frameworks API. Live objects are counted (desktop.h, live_objects);
// releasing an object whose count is already zero aborts loudly, because it is a bug in the
// caller that would be a crash or a corruption on a Mac.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/desktop.h"
#include "standin/frameworks.h"

namespace standin {

enum class CFKind {
  allocator,
  string,
  attributed_string,
  number,
  boolean,
  null,
  array,
  dictionary,
  ax_element,
  ax_value,
  event,
  event_source,
};

// Type ids as CFGetTypeID reports them.
CFTypeID type_id_of(CFKind kind);

struct CFObject {
  explicit CFObject(CFKind kind, bool immortal = false);
  virtual ~CFObject();
  CFObject(const CFObject&) = delete;
  CFObject& operator=(const CFObject&) = delete;

  const CFKind kind;
  const bool immortal;  // constants such as kCFBooleanTrue: never counted, never freed
  long refcount = 1;
};

struct CFStringObject : CFObject {
  explicit CFStringObject(std::u16string units, bool immortal = false);
  std::u16string units;  // UTF-16, as CFString counts its length
};

struct CFAttributedStringObject : CFObject {
  explicit CFAttributedStringObject(std::u16string units);
  ~CFAttributedStringObject() override;
  CFStringRef string;  // owned, released with the object
};

struct CFNumberObject : CFObject {
  explicit CFNumberObject(int64_t value);
  explicit CFNumberObject(double value);
  bool is_float;
  int64_t integer = 0;
  double real = 0;
};

struct CFBooleanObject : CFObject {
  explicit CFBooleanObject(bool value);
  bool value;
};

// Arrays and dictionaries retain what they hold and release it when they go.
struct CFArrayObject : CFObject {
  explicit CFArrayObject(std::vector<CFTypeRef> retained_values);
  ~CFArrayObject() override;
  std::vector<CFTypeRef> values;
};

struct CFDictionaryObject : CFObject {
  explicit CFDictionaryObject(std::vector<std::pair<CFTypeRef, CFTypeRef>> retained_entries);
  ~CFDictionaryObject() override;
  std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;  // keys compared with CFEqual
};

struct AXValueObject : CFObject {
  AXValueObject(AXValueType type, CGRect rect);  // point: origin; size: size; rect: both
  explicit AXValueObject(AXError error);         // kAXValueTypeAXError
  AXValueType value_type;
  CGRect rect;
  AXError error = kAXErrorSuccess;
};

// An accessibility element handle. It holds the element weakly: an element that left the
// desktop (removed, or the desktop reloaded) answers kAXErrorInvalidUIElement.
struct AXElementObject : CFObject {
  enum class Target { system_wide, application, element };
  AXElementObject(Target target, int32_t pid, std::weak_ptr<Element> element);
  Target target;
  int32_t pid;
  std::weak_ptr<Element> element;
  float messaging_timeout = 0;
};

struct CGEventObject : CFObject {
  CGEventObject();
  PostedEvent event;  // seq is filled when posted
  std::u16string unicode;
};

struct CGEventSourceObject : CFObject {
  explicit CGEventSourceObject(CGEventSourceStateID state);
  CGEventSourceStateID state;
};

// The object behind a reference; aborts on NULL or a dead object.
CFObject* object_of(CFTypeRef ref);
template <typename T>
T* object_as(CFTypeRef ref) {
  return static_cast<T*>(object_of(ref));
}
inline CFTypeRef ref_of(const CFObject* object) { return object; }

// Makers return a new reference (count 1) that the caller owns.
CFStringRef make_string(std::string_view utf8);
std::string string_utf8(CFStringRef string);
CFNumberRef make_number(int64_t value);
CFNumberRef make_number(double value);
CFBooleanRef boolean_of(bool value);  // the immortal constants, not retained
CFNullRef null_object();              // kCFNull, immortal like the booleans
// Takes over the caller's references to the values.
CFArrayRef make_array_adopting(std::vector<CFTypeRef> owned_values);
CFDictionaryRef make_dictionary_adopting(std::vector<std::pair<CFTypeRef, CFTypeRef>> owned);

std::u16string utf16_of(std::string_view utf8);
std::string utf8_of(std::u16string_view utf16);

}  // namespace standin
