// Which attributes a resolved element supports and what each holds right now; shared by the
// attribute reads, the name list and the writes of the stand-in accessibility API.
#pragma once

#include <string>
#include <vector>

#include "standin/accessibility_internal.h"

namespace standin::ax {

struct Lookup {
  const App* owner = nullptr;  // the application whose elements the value names
  AttributeValue value;
};

// The current value of `name`, or the error a read answers: the element's `errors` entry
// first, then kAXErrorAttributeUnsupported for an attribute it does not support (a
// `null_attributes` name included).
AXError look_up_attribute(const Resolved& target, const std::string& name, Lookup& out);

// Every attribute the element supports, in name order.
std::vector<std::string> attribute_names(const Resolved& target);

}  // namespace standin::ax
