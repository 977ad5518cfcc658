// visit_variant: std::visit without its bad_variant_access path. libc++ offers std::visit and
// std::get only from macOS 10.13, and quillfern runs from 10.12; our variants never become
// valueless (nothing in quillfern throws), so dispatching on index() is enough.
#pragma once

#include <cstddef>
#include <type_traits>
#include <variant>

namespace qf {
namespace detail {

template <std::size_t I, typename Visitor, typename Variant>
decltype(auto) visit_from(Visitor& visitor, Variant& variant) {
  if constexpr (I + 1 < std::variant_size_v<std::remove_const_t<Variant>>) {
    if (variant.index() != I) return visit_from<I + 1>(visitor, variant);
  }
  return visitor(*std::get_if<I>(&variant));
}

}  // namespace detail

// Calls `visitor` with the alternative `variant` holds; every call must return the same type.
template <typename Visitor, typename... Alternatives>
decltype(auto) visit_variant(Visitor&& visitor, const std::variant<Alternatives...>& variant) {
  return detail::visit_from<0>(visitor, variant);
}

}  // namespace qf
