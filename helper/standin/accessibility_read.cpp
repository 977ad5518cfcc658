// The reading calls: an attribute's value, the attribute names and the action names. Every
// result is a new CF object that the caller releases; on failure the out-parameter is NULL.
// A name list never fails for a reachable, living element: an element without actions gives
// an empty array.
#include "standin/accessibility_attribute_lookup.h"

namespace {

using namespace standin;

CFArrayRef string_array(const std::vector<std::string>& texts) {
  std::vector<CFTypeRef> strings;
  strings.reserve(texts.size());
  for (const std::string& text : texts) strings.push_back(make_string(text));
  return make_array_adopting(std::move(strings));
}

}  // namespace

extern "C" {

AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                      CFTypeRef* value) {
  ax::enter_call();
  if (value == nullptr) return kAXErrorIllegalArgument;
  *value = nullptr;
  auto name = ax::name_of(attribute);
  if (!name) return kAXErrorIllegalArgument;
  ax::Resolved target;
  if (AXError error = ax::resolve(element, target)) return error;
  ax::Lookup found;
  if (AXError error = ax::look_up_attribute(target, *name, found)) return error;
  return ax::copy_value_out(found.owner, target.handle->messaging_timeout, found.value, value);
}

AXError AXUIElementCopyAttributeNames(AXUIElementRef element, CFArrayRef* names) {
  ax::enter_call();
  if (names == nullptr) return kAXErrorIllegalArgument;
  *names = nullptr;
  ax::Resolved target;
  if (AXError error = ax::resolve(element, target)) return error;
  *names = string_array(ax::attribute_names(target));
  return kAXErrorSuccess;
}

AXError AXUIElementCopyActionNames(AXUIElementRef element, CFArrayRef* names) {
  ax::enter_call();
  if (names == nullptr) return kAXErrorIllegalArgument;
  *names = nullptr;
  ax::Resolved target;
  if (AXError error = ax::resolve(element, target)) return error;
  *names =
      string_array(target.system_wide() ? std::vector<std::string>{} : target.element->actions);
  return kAXErrorSuccess;
}

}  // extern "C"
