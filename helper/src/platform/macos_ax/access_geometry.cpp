// Element frames and the rounding of accessibility coordinates.
#include <cmath>
#include <limits>

#include "platform/cf_values.h"
#include "platform/macos_ax/access.h"

namespace qf {
namespace {

// The structure inside an AXValue of the given type, when the attribute holds one.
template <typename T>
std::optional<T> read_ax_value(AXUIElementRef element, std::string_view attribute,
                               AXValueType type) {
  const CFRef<CFStringRef> name = make_cf_string(attribute);
  CFRef<CFTypeRef> value;
  if (AXUIElementCopyAttributeValue(element, name.get(), value.out()) != kAXErrorSuccess) {
    return std::nullopt;
  }
  if (!is_cf_type(value.get(), AXValueGetTypeID())) return std::nullopt;
  const auto ax_value = static_cast<AXValueRef>(value.get());
  if (AXValueGetType(ax_value) != type) return std::nullopt;
  T out{};
  if (!AXValueGetValue(ax_value, type, &out)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<Frame> element_frame(AXUIElementRef element) {
  if (element == nullptr) return std::nullopt;
  if (const auto rect = read_ax_value<CGRect>(element, "AXFrame", kAXValueTypeCGRect)) {
    return Frame{rect->origin.x, rect->origin.y, rect->size.width, rect->size.height};
  }
  const auto position = read_ax_value<CGPoint>(element, "AXPosition", kAXValueTypeCGPoint);
  if (!position) return std::nullopt;
  const auto size = read_ax_value<CGSize>(element, "AXSize", kAXValueTypeCGSize);
  if (!size) return std::nullopt;
  return Frame{position->x, position->y, size->width, size->height};
}

int32_t round_to_int32(double value) {
  if (!std::isfinite(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace qf
