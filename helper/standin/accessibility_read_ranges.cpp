// Reading part of a large array attribute, as AXUIElement.h offers for "a table view with a
// large number of children": AXUIElementGetAttributeValueCount answers the array's length
// without its contents (and so costs the application nothing per child), and
// AXUIElementCopyAttributeValues answers at most maxValues entries from index on (paying
// children_cost_us for each child it answers with).
//
// Choices that follow macOS where the simulation has to pick: an attribute whose value is not
// an array answers kAXErrorIllegalArgument to both, as the header says; so do a negative
// index, an index past the end, and a maxValues below 1. A range running past the end answers
// the entries up to the end. Other failures are those of a single read.
#include <algorithm>
#include <variant>

#include "standin/accessibility_attribute_lookup.h"

namespace {

using namespace standin;

// The array `name` holds, or the error reading it answers.
AXError look_up_array(AXUIElementRef element, CFStringRef attribute, ax::Resolved& target,
                      ax::Lookup& found, const std::vector<ElementPtr>*& array) {
  auto name = ax::name_of(attribute);
  if (!name) return kAXErrorIllegalArgument;
  if (AXError error = ax::resolve(element, target)) return error;
  if (AXError error = ax::look_up_attribute(target, *name, found)) return error;
  array = std::get_if<std::vector<ElementPtr>>(&found.value);
  return array == nullptr ? kAXErrorIllegalArgument : kAXErrorSuccess;
}

}  // namespace

extern "C" {

AXError AXUIElementGetAttributeValueCount(AXUIElementRef element, CFStringRef attribute,
                                          CFIndex* count) {
  ax::enter_call();
  if (count == nullptr) return kAXErrorIllegalArgument;
  *count = 0;
  ax::Resolved target;
  ax::Lookup found;
  const std::vector<ElementPtr>* array = nullptr;
  if (AXError error = look_up_array(element, attribute, target, found, array)) return error;
  *count = static_cast<CFIndex>(array->size());
  return kAXErrorSuccess;
}

AXError AXUIElementCopyAttributeValues(AXUIElementRef element, CFStringRef attribute,
                                       CFIndex index, CFIndex maxValues, CFArrayRef* values) {
  ax::enter_call();
  if (values == nullptr) return kAXErrorIllegalArgument;
  *values = nullptr;
  ax::Resolved target;
  ax::Lookup found;
  const std::vector<ElementPtr>* array = nullptr;
  if (AXError error = look_up_array(element, attribute, target, found, array)) return error;
  const auto size = static_cast<CFIndex>(array->size());
  if (index < 0 || index >= size || maxValues < 1) return kAXErrorIllegalArgument;
  const CFIndex end = std::min(size, index + std::min(maxValues, size));
  std::vector<ElementPtr> range(array->begin() + index, array->begin() + end);
  const bool children = ax::name_of(attribute) == std::string("AXChildren");
  if (children) {
    if (AXError error = ax::charge_children(target, range.size())) return error;
  }
  CFTypeRef out = nullptr;
  if (AXError error = ax::copy_value_out(found.owner, range, &out)) return error;
  *values = static_cast<CFArrayRef>(out);
  return kAXErrorSuccess;
}

}  // extern "C"
