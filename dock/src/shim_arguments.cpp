/*
 * Reads the shim's command-line flags into ShimArguments. Each flag takes the argument right after
 * its first occurrence, and --parent-pid becomes an int through leading_decimal_int, which reads
 * like atoi but clamps to the int range instead of overflowing. has_required_arguments then tells
 * whether socket, space and host were all given non-empty.
 */
#include "shim_arguments.h"

#include <climits>
#include <optional>

namespace perchlet {
namespace {

// Only the first occurrence counts: if it is last in argv or followed by null, the result is empty
// even when a later repeat has a value. The next argument is taken whatever it is, so "--space
// --host" gives space_id "--host".
std::optional<std::string_view> value_after_first(int argc, const char* const* argv,
                                                  std::string_view flag) {
  for (int index = 1; index < argc; ++index) {
    if (argv[index] != nullptr && flag == argv[index]) {
      if (index + 1 < argc && argv[index + 1] != nullptr) return std::string_view(argv[index + 1]);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool is_leading_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

ShimArguments read_shim_arguments(int argc, const char* const* argv) {
  ShimArguments arguments;
  if (auto value = value_after_first(argc, argv, "--socket")) arguments.socket_path = *value;
  if (auto value = value_after_first(argc, argv, "--space")) arguments.space_id = *value;
  if (auto value = value_after_first(argc, argv, "--host")) arguments.host_id = *value;
  // An absent or valueless --parent-pid leaves parent_pid at its default.
  if (auto value = value_after_first(argc, argv, "--parent-pid")) {
    arguments.parent_pid = leading_decimal_int(*value);
  }
  return arguments;
}

bool has_required_arguments(const ShimArguments& arguments) {
  return !arguments.socket_path.empty() && !arguments.space_id.empty() &&
         !arguments.host_id.empty();
}

int leading_decimal_int(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_leading_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Accumulate the magnitude as a long long capped just past the int range.
  const long long cap = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    // Capping at INT_MAX + 1 keeps a long run of digits from overflowing the long long and still
    // lets "-2147483648" reach INT_MIN.
    if (magnitude > cap) magnitude = cap;
  }
  // Digits stop at the first non-digit: "12abc" gives 12, and text with no digits gives 0.
  // "-99999999999" gives INT_MIN and "99999999999" gives INT_MAX.
  if (negative) return magnitude >= cap ? INT_MIN : static_cast<int>(-magnitude);
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

}  // namespace perchlet
