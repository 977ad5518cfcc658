// Element frames and the rounding of accessibility coordinates.
#include <cmath>
#include <limits>

#include "platform/macos/cf_values.h"
#include "platform/macos_ax/access.h"

namespace qf {
namespace {

// The structure inside an AXValue of the given type.
template <typename T>
std::optional<T> struct_of(CFTypeRef value, AXValueType type) {
  // Each check fails soft: a value that is absent, not an AXValue, of another AXValue type, or
  // that will not unpack gives nullopt, never a zeroed struct.
  if (!is_cf_type(value, AXValueGetTypeID())) return std::nullopt;
  const auto ax_value = static_cast<AXValueRef>(value);
  if (AXValueGetType(ax_value) != type) return std::nullopt;
  T out{};
  if (!AXValueGetValue(ax_value, type, &out)) return std::nullopt;
  return out;
}

// The order matters: element_frame hands the values at indexes 0, 1 and 2 to frame_of as frame,
// position and size.
constexpr std::string_view kFrameAttributes[] = {"AXFrame", "AXPosition", "AXSize"};

}  // namespace

std::optional<Frame> frame_of(CFTypeRef frame, CFTypeRef position, CFTypeRef size) {
  // AXFrame wins when it reads; otherwise position and size must both read, and if either is
  // missing there is no frame at all rather than a partial one.
  if (const auto rect = struct_of<CGRect>(frame, kAXValueTypeCGRect)) {
    return Frame{rect->origin.x, rect->origin.y, rect->size.width, rect->size.height};
  }
  const auto point = struct_of<CGPoint>(position, kAXValueTypeCGPoint);
  if (!point) return std::nullopt;
  const auto extent = struct_of<CGSize>(size, kAXValueTypeCGSize);
  if (!extent) return std::nullopt;
  return Frame{point->x, point->y, extent->width, extent->height};
}

std::optional<Frame> element_frame(AXUIElementRef element) {
  if (element == nullptr) return std::nullopt;
  const AttributeValues values = read_attributes(element, kFrameAttributes);
  return frame_of(values[0], values[1], values[2]);
}

int32_t round_to_int32(double value) {
  // NaN and infinities become 0, and values beyond int32's range saturate: 3e10 gives 2147483647,
  // and -2.5 rounds to -3.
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
