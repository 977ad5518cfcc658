// AXValue: the boxed CGPoint, CGSize and CGRect of the geometry attributes, and the AXError
// that a batched read puts in the place of an attribute it could not read. Only these four
// types exist in the simulation; creating any other type (CFRange) gives NULL, and reading a
// value as a type it does not hold gives false, as the real call does. These are local
// operations on a value, not calls to another application, so they are not counted among the
// AX calls and do not re-read the desktop.
#include "standin/cf_object.h"

namespace {

using standin::AXValueObject;
using standin::CFKind;

AXValueObject* value_object(AXValueRef value) {
  if (value == nullptr || standin::object_of(value)->kind != CFKind::ax_value) return nullptr;
  return standin::object_as<AXValueObject>(value);
}

}  // namespace

extern "C" {

CFTypeID AXValueGetTypeID(void) { return standin::type_id_of(CFKind::ax_value); }

AXValueRef AXValueCreate(AXValueType theType, const void* valuePtr) {
  if (valuePtr == nullptr) return nullptr;
  CGRect rect{CGPoint{0, 0}, CGSize{0, 0}};
  switch (theType) {
    case kAXValueTypeCGPoint:
      rect.origin = *static_cast<const CGPoint*>(valuePtr);
      break;
    case kAXValueTypeCGSize:
      rect.size = *static_cast<const CGSize*>(valuePtr);
      break;
    case kAXValueTypeCGRect:
      rect = *static_cast<const CGRect*>(valuePtr);
      break;
    case kAXValueTypeAXError:
      return static_cast<AXValueRef>(
          standin::ref_of(new AXValueObject(*static_cast<const AXError*>(valuePtr))));
    default:
      return nullptr;
  }
  return static_cast<AXValueRef>(standin::ref_of(new AXValueObject(theType, rect)));
}

AXValueType AXValueGetType(AXValueRef value) {
  const AXValueObject* object = value_object(value);
  if (object == nullptr) return kAXValueTypeIllegal;
  return object->value_type;
}

Boolean AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr) {
  const AXValueObject* object = value_object(value);
  if (object == nullptr || valuePtr == nullptr || object->value_type != theType) return false;
  switch (theType) {
    case kAXValueTypeCGPoint:
      *static_cast<CGPoint*>(valuePtr) = object->rect.origin;
      break;
    case kAXValueTypeCGSize:
      *static_cast<CGSize*>(valuePtr) = object->rect.size;
      break;
    case kAXValueTypeCGRect:
      *static_cast<CGRect*>(valuePtr) = object->rect;
      break;
    case kAXValueTypeAXError:
      *static_cast<AXError*>(valuePtr) = object->error;
      break;
    default:
      return false;
  }
  return true;
}

}  // extern "C"
