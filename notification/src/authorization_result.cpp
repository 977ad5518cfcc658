/*
 * Turns the system's raw status integer and a QueryFailure into the fixed strings carried by the
 * result object.
 */
#include "authorization_result.h"

#include <array>

namespace tollbeck {

std::string_view status_name(std::int64_t authorization_status) {
  static constexpr std::array<std::string_view, 4> names = {
      "not-determined", "denied", "authorized", "provisional"};
  // Out-of-range values are caught before the cast: -1 or 4 give "unknown", while 2 gives
  // "authorized".
  if (authorization_status < 0 ||
      authorization_status >= static_cast<std::int64_t>(names.size())) {
    return "unknown";
  }
  return names[static_cast<std::size_t>(authorization_status)];
}

std::string_view reason_text(QueryFailure failure) {
  switch (failure) {
    case QueryFailure::none: return "";
    case QueryFailure::no_bundle: return "no-bundle";
    case QueryFailure::no_bundle_proxy: return "no-bundle-proxy";
    case QueryFailure::timeout: return "timeout";
  }
  return "";
}

}  // namespace tollbeck
