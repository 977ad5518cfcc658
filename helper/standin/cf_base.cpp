// CFRetain, CFRelease, CFGetTypeID, CFEqual and the type ids: the reference counting and
// identity rules every stand-in object follows. Immortal constants ignore retain and release.
#include <cmath>

#include "standin/cf_checked.h"
#include "standin/cf_object.h"
#include "standin/fatal.h"

using namespace standin;

namespace {

// Two integers compare exactly and two floats with ==, so a NaN number equals no other number
// object; a NaN matches only itself, through the pointer check in objects_equal.
bool numbers_equal(const CFNumberObject& a, const CFNumberObject& b) {
  if (!a.is_float && !b.is_float) return a.integer == b.integer;
  if (a.is_float && b.is_float) return a.real == b.real;
  // One integer, one float: equal only when the float holds exactly that integer.
  const CFNumberObject& i = a.is_float ? b : a;
  const CFNumberObject& f = a.is_float ? a : b;
  // Only a finite float with no fraction can match an integer: 2.0 equals 2, while 2.5, infinity
  // and NaN equal nothing.
  if (!std::isfinite(f.real) || f.real != std::trunc(f.real)) return false;
  // The bounds keep the cast below defined: -2^63 fits in int64_t, so it is inclusive, while 2^63
  // does not, so it is excluded.
  if (f.real < -9223372036854775808.0 || f.real >= 9223372036854775808.0) return false;
  return static_cast<int64_t>(f.real) == i.integer;
}

// Both references must name the same target and pid and share ownership of the same element;
// owner_before in both directions decides that without dereferencing the pointer.
bool elements_equal(const AXElementObject& a, const AXElementObject& b) {
  if (a.target != b.target || a.pid != b.pid) return false;
  return !a.element.owner_before(b.element) && !b.element.owner_before(a.element);
}

bool objects_equal(const CFObject* a, const CFObject* b) {
  // Pointer identity comes first, and it is the only way null, allocator, event and event-source
  // objects compare equal.
  if (a == b) return true;
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case CFKind::string:
      // Strings compare their stored units one by one, so any differing unit makes them unequal.
      return static_cast<const CFStringObject*>(a)->units ==
             static_cast<const CFStringObject*>(b)->units;
    case CFKind::attributed_string:
      // Only the plain strings are compared, through CFEqual.
      return CFEqual(static_cast<const CFAttributedStringObject*>(a)->string,
                     static_cast<const CFAttributedStringObject*>(b)->string);
    case CFKind::number:
      return numbers_equal(*static_cast<const CFNumberObject*>(a),
                           *static_cast<const CFNumberObject*>(b));
    case CFKind::boolean:
      return static_cast<const CFBooleanObject*>(a)->value ==
             static_cast<const CFBooleanObject*>(b)->value;
    // Arrays are equal only with the same length and pairwise-equal entries in the same order,
    // compared recursively.
    case CFKind::array: {
      const auto& x = static_cast<const CFArrayObject*>(a)->values;
      const auto& y = static_cast<const CFArrayObject*>(b)->values;
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!CFEqual(x[i], y[i])) return false;
      }
      return true;
    }
    case CFKind::dictionary: {
      const auto* x = static_cast<const CFDictionaryObject*>(a);
      const auto* y = static_cast<const CFDictionaryObject*>(b);
      // Since CFDictionaryCreate drops repeated keys, equal sizes plus every key of x found in y
      // with an equal value make the check symmetric.
      if (x->entries.size() != y->entries.size()) return false;
      for (const auto& [key, value] : x->entries) {
        const void* other = CFDictionaryGetValue(static_cast<CFDictionaryRef>(ref_of(y)), key);
        if (other == nullptr || !CFEqual(value, other)) return false;
      }
      return true;
    }
    case CFKind::ax_value: {
      const auto* x = static_cast<const AXValueObject*>(a);
      const auto* y = static_cast<const AXValueObject*>(b);
      // Every field is compared whatever the value type, so two error values must also agree on
      // their rect fields.
      return x->value_type == y->value_type && x->error == y->error && x->rect.origin.x == y->rect.origin.x &&
             x->rect.origin.y == y->rect.origin.y && x->rect.size.width == y->rect.size.width &&
             x->rect.size.height == y->rect.size.height;
    }
    case CFKind::ax_element:
      return elements_equal(*static_cast<const AXElementObject*>(a),
                            *static_cast<const AXElementObject*>(b));
    case CFKind::null:  // a singleton: equal only to itself, handled above
    case CFKind::allocator:
    case CFKind::event:
    case CFKind::event_source:
      return false;  // identity only, handled above
  }
  // Reached only for a kind value outside the enumeration.
  return false;
}

}  // namespace

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;  // as on a Mac: NULL names the default

CFTypeRef CFRetain(CFTypeRef cf) {
  if (cf == nullptr) fatal("CFRetain(NULL)");
  CFObject* object = object_of(cf);
  // Immortal constants keep no count, so any number of retains and releases leaves them alive.
  if (!object->immortal) ++object->refcount;
  return cf;
}

void CFRelease(CFTypeRef cf) {
  if (cf == nullptr) fatal("CFRelease(NULL)");
  CFObject* object = object_of(cf);  // aborts on a double release: the object is gone
  if (object->immortal) return;
  // An object is deleted when its count drops from 1 to 0; any later use of the reference is a use
  // of freed memory.
  if (--object->refcount == 0) delete object;
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
  if (cf == nullptr) fatal("CFGetTypeID(NULL)");
  return type_id_of(object_of(cf)->kind);
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  if (cf1 == nullptr || cf2 == nullptr) fatal("CFEqual with a NULL argument");
  return objects_equal(object_of(cf1), object_of(cf2));
}

CFTypeID CFStringGetTypeID(void) { return type_id_of(CFKind::string); }
CFTypeID CFAttributedStringGetTypeID(void) { return type_id_of(CFKind::attributed_string); }
CFTypeID CFNumberGetTypeID(void) { return type_id_of(CFKind::number); }
CFTypeID CFBooleanGetTypeID(void) { return type_id_of(CFKind::boolean); }
CFTypeID CFArrayGetTypeID(void) { return type_id_of(CFKind::array); }
CFTypeID CFDictionaryGetTypeID(void) { return type_id_of(CFKind::dictionary); }
CFTypeID CFNullGetTypeID(void) { return type_id_of(CFKind::null); }

}  // extern "C"
