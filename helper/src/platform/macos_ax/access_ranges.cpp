// Large arrays read part by part. A single read of a 20 000-row table's children makes the
// application build an answer with every row before it replies, which takes longer than the
// messaging timeout; its length and a range of rows answer in time.
#include <limits>

#include "platform/macos/cf_values.h"
#include "platform/macos_ax/access.h"

namespace qf {

std::optional<std::size_t> attribute_count(AXUIElementRef element, std::string_view attribute) {
  if (element == nullptr) return std::nullopt;
  const CFRef<CFStringRef> name = make_cf_string(attribute);
  CFIndex count = 0;
  if (ask(element, [&] { return AXUIElementGetAttributeValueCount(element, name.get(), &count); }) !=
          kAXErrorSuccess ||
      count < 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(count);
}

std::optional<std::vector<AXElement>> read_element_range(AXUIElementRef element,
                                                         std::string_view attribute,
                                                         std::size_t index,
                                                         std::size_t max_count,
                                                         AXError& answer) {
  constexpr auto kMaxIndex = static_cast<std::size_t>(std::numeric_limits<CFIndex>::max());
  answer = kAXErrorFailure;
  if (element == nullptr || max_count == 0 || index > kMaxIndex || max_count > kMaxIndex) {
    return std::nullopt;
  }
  const CFRef<CFStringRef> name = make_cf_string(attribute);
  CFRef<CFArrayRef> values;
  answer = ask(element, [&] {
             return AXUIElementCopyAttributeValues(element, name.get(),
                                                   static_cast<CFIndex>(index),
                                                   static_cast<CFIndex>(max_count), values.out());
           }).value_or(kAXErrorFailure);
  if (answer != kAXErrorSuccess || !is_cf_type(values.get(), CFArrayGetTypeID())) {
    return std::nullopt;
  }
  return elements_of(values.get());
}

}  // namespace qf
