// Batched attribute reads: one AXUIElementCopyMultipleAttributeValues call for several
// attributes of one element. With options 0 the call does not stop at an attribute it cannot
// read: that attribute's slot holds an AXValue of type kAXValueTypeAXError with the error,
// which reads here as an empty slot. An application may also answer kCFNull for an attribute
// it does not support (AXUIElement.h): that slot reads as unsupported, never as a value.
#include "platform/macos/cf_values.h"
#include "platform/macos_ax/access.h"

namespace qf {
namespace {

// The error in a slot that holds one, nullopt for a slot that holds a value.
std::optional<AXError> error_in(CFTypeRef value) {
  if (!is_cf_type(value, AXValueGetTypeID())) return std::nullopt;
  const auto ax_value = static_cast<AXValueRef>(value);
  if (AXValueGetType(ax_value) != kAXValueTypeAXError) return std::nullopt;
  AXError error = kAXErrorFailure;
  if (!AXValueGetValue(ax_value, kAXValueTypeAXError, &error)) return kAXErrorFailure;
  return error;
}

}  // namespace

AttributeValues::AttributeValues(CFRef<CFArrayRef> values, std::size_t count)
    : values_(std::move(values)), count_(count) {}

AttributeValues AttributeValues::failed(std::optional<AXError> answer) {
  AttributeValues values;
  values.failure_ = answer;
  return values;
}

CFTypeRef AttributeValues::slot(std::size_t index) const {
  // A missing array, or one shorter than asked, answers nothing for the slot.
  if (!values_ || index >= count_ ||
      static_cast<CFIndex>(index) >= CFArrayGetCount(values_.get())) {
    return nullptr;
  }
  CFTypeRef value = CFArrayGetValueAtIndex(values_.get(), static_cast<CFIndex>(index));
  return is_absent_value(value) ? nullptr : value;
}

CFTypeRef AttributeValues::operator[](std::size_t index) const {
  CFTypeRef value = slot(index);
  return error_in(value) ? nullptr : value;
}

bool AttributeValues::supports(std::size_t index) const {
  CFTypeRef value = slot(index);
  return value != nullptr && error_in(value) != kAXErrorAttributeUnsupported;
}

AttributeNames::AttributeNames(std::span<const std::string_view> names) : size_(names.size()) {
  std::vector<CFRef<CFStringRef>> strings;
  std::vector<const void*> refs;
  strings.reserve(names.size());
  refs.reserve(names.size());
  for (std::string_view name : names) {
    strings.push_back(make_cf_string(name));
    refs.push_back(strings.back().get());
  }
  array_ = CFRef<CFArrayRef>::adopt(CFArrayCreate(
      kCFAllocatorDefault, refs.data(), static_cast<CFIndex>(refs.size()), &kCFTypeArrayCallBacks));
}

AttributeValues read_attributes(AXUIElementRef element, const AttributeNames& names) {
  if (element == nullptr || names.size() == 0 || names.get() == nullptr) return {};
  CFRef<CFArrayRef> values;
  const std::optional<AXError> error = ask(element, [&] {
    return AXUIElementCopyMultipleAttributeValues(
        element, names.get(), static_cast<AXCopyMultipleAttributeOptions>(0), values.out());
  });
  if (error != kAXErrorSuccess) return AttributeValues::failed(error);
  if (!is_cf_type(values.get(), CFArrayGetTypeID())) return {};
  return AttributeValues(std::move(values), names.size());
}

AttributeValues read_attributes(AXUIElementRef element, std::span<const std::string_view> names) {
  if (element == nullptr || names.empty()) return {};
  return read_attributes(element, AttributeNames(names));
}

}  // namespace qf
