// The reading calls: an attribute's value, several attributes' values at once, the attribute
// names and the action names. Every result is a new CF object that the caller releases; on
// failure the out-parameter is NULL. A name list never fails for a reachable, living
// element: an element without actions gives an empty array.
//
// AXUIElementCopyMultipleAttributeValues, as AXUIElement.h documents it: one round trip for
// all the names. The element is resolved once, so a timing-out application fails the whole
// call once with kAXErrorCannotComplete, and a removed element the whole call with
// kAXErrorInvalidUIElement. Otherwise the array has one entry per name, in order: the value,
// or, for a name that cannot be read, an AXValue of type kAXValueTypeAXError holding the
// error that reading it alone would answer; with kAXCopyMultipleAttributeOptionStopOnError
// the first such error is answered for the whole call instead. AXUIElement.h allows an
// unsupported attribute to come back as kCFNull instead of an error: the element's
// `null_attributes` do, whatever the options, while reading one alone answers
// kAXErrorAttributeUnsupported. NULL or anything but an array of strings for the names:
// kAXErrorIllegalArgument. The call is one message: the cost of the children it answers with
// (charge_children) is paid once, for all of it, and one too slow fails it all.
#include <variant>

#include "standin/accessibility_attribute_lookup.h"

namespace {

using namespace standin;

CFArrayRef string_array(const std::vector<std::string>& texts) {
  std::vector<CFTypeRef> strings;
  strings.reserve(texts.size());
  for (const std::string& text : texts) strings.push_back(make_string(text));
  return make_array_adopting(std::move(strings));
}

// How many children a read of `name` answers with.
std::size_t children_in(const std::string& name, const ax::Lookup& found) {
  if (name != "AXChildren") return 0;
  const auto* children = std::get_if<std::vector<ElementPtr>>(&found.value);
  return children == nullptr ? 0 : children->size();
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
  if (AXError error = ax::charge_children(target, children_in(*name, found))) return error;
  return ax::copy_value_out(found.owner, found.value, value);
}

AXError AXUIElementCopyMultipleAttributeValues(AXUIElementRef element, CFArrayRef attributes,
                                               AXCopyMultipleAttributeOptions options,
                                               CFArrayRef* values) {
  ax::enter_call();
  if (values == nullptr) return kAXErrorIllegalArgument;
  *values = nullptr;
  if (attributes == nullptr || object_of(attributes)->kind != CFKind::array)
    return kAXErrorIllegalArgument;
  std::vector<std::string> names;
  for (CFTypeRef entry : object_as<CFArrayObject>(attributes)->values) {
    auto name = ax::name_of(static_cast<CFStringRef>(entry));
    if (!name) return kAXErrorIllegalArgument;
    names.push_back(std::move(*name));
  }
  ax::Resolved target;
  if (AXError error = ax::resolve(element, target)) return error;

  // One message: a slow attribute holds up the answer to all of them.
  std::size_t children = 0;
  for (const std::string& name : names) {
    ax::Lookup found;
    if (ax::look_up_attribute(target, name, found) == kAXErrorSuccess) {
      children += children_in(name, found);
    }
  }
  if (AXError error = ax::charge_children(target, children)) return error;

  std::vector<CFTypeRef> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    if (!target.system_wide() && target.element->null_attributes.count(name) != 0) {
      out.push_back(kCFNull);  // immortal: the array's release leaves it alone
      continue;
    }
    ax::Lookup found;
    CFTypeRef value = nullptr;
    AXError error = ax::look_up_attribute(target, name, found);
    if (error == kAXErrorSuccess) error = ax::copy_value_out(found.owner, found.value, &value);
    if (error != kAXErrorSuccess) {
      if ((options & kAXCopyMultipleAttributeOptionStopOnError) != 0) {
        for (CFTypeRef made : out) CFRelease(made);
        return error;
      }
      value = AXValueCreate(kAXValueTypeAXError, &error);
    }
    out.push_back(value);
  }
  *values = make_array_adopting(std::move(out));
  return kAXErrorSuccess;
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
