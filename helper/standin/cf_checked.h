// Typed access to the object behind a CF reference for the stand-in's CF functions: a
// reference of the wrong type aborts with the name of the call, as a Mac would crash or
// assert where a caller passes a CFNumber to a CFString function.
#pragma once

#include <string>

#include "standin/cf_object.h"
#include "standin/fatal.h"

namespace standin {

template <typename T>
T* checked_object(CFTypeRef ref, CFKind kind, const char* call) {
  CFObject* object = object_of(ref);
  if (object->kind != kind) {
    fatal((std::string(call) + " was given a CF object of another type").c_str());
  }
  return static_cast<T*>(object);
}

}  // namespace standin
