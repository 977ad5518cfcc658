// The CF form in which an attribute value reaches the caller: every value is a new object the
// caller releases (booleans are the immortal constants, for which a release does nothing).
// An element-valued attribute hands out fresh handles, as every copy on a Mac does.
#include <type_traits>
#include <variant>

#include "standin/accessibility_internal.h"

namespace standin::ax {
namespace {

CFTypeRef new_ax_value(AXValueType type, CGRect rect) {
  return ref_of(new AXValueObject(type, rect));
}

}  // namespace

AXError copy_value_out(const App* app, const AttributeValue& value, CFTypeRef* out) {
  return std::visit(
      [&](const auto& held) -> AXError {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::string>) {
          *out = make_string(held);
        } else if constexpr (std::is_same_v<T, AttributedText>) {
          *out = ref_of(new CFAttributedStringObject(utf16_of(held.text)));
        } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>) {
          *out = make_number(held);
        } else if constexpr (std::is_same_v<T, bool>) {
          *out = CFRetain(boolean_of(held));
        } else if constexpr (std::is_same_v<T, CGPoint>) {
          *out = new_ax_value(kAXValueTypeCGPoint, CGRect{held, CGSize{0, 0}});
        } else if constexpr (std::is_same_v<T, CGSize>) {
          *out = new_ax_value(kAXValueTypeCGSize, CGRect{CGPoint{0, 0}, held});
        } else if constexpr (std::is_same_v<T, CGRect>) {
          *out = new_ax_value(kAXValueTypeCGRect, held);
        } else if constexpr (std::is_same_v<T, ElementPtr>) {
          if (held == nullptr || app == nullptr) return kAXErrorNoValue;
          *out = new_handle(*app, held);
        } else if constexpr (std::is_same_v<T, std::vector<ElementPtr>>) {
          std::vector<CFTypeRef> handles;
          handles.reserve(held.size());
          if (app != nullptr)
            for (const ElementPtr& element : held)
              if (element != nullptr)
                handles.push_back(new_handle(*app, element));
          *out = make_array_adopting(std::move(handles));
        } else {
          static_assert(std::is_same_v<T, Unreadable>);
          return kAXErrorNoValue;
        }
        return kAXErrorSuccess;
      },
      value);
}

}  // namespace standin::ax
