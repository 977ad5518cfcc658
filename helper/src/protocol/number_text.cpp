#include "protocol/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qf {
namespace {

// The shortest scientific form "[-]d.ddde±x" that reads back to `value`. printf rounds
// correctly, so the first digit count that round-trips gives the nearest such digits.
// (std::to_chars would do this directly, but macOS's libc++ offers it for doubles only from
// 13.3, and quillfern runs from 10.12.)
std::string shortest_scientific(double value) {
  char buffer[40];
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
    if (std::strtod(buffer, nullptr) == value) return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%.16e", value);  // 17 digits always round-trip
  return buffer;
}

}  // namespace

std::string shortest_fixed_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  const std::string scientific = shortest_scientific(value);
  std::string_view rest = scientific;
  std::string text;
  if (rest.front() == '-') {
    text = "-";
    rest.remove_prefix(1);
  }
  const std::size_t e = rest.find('e');
  std::string digits;
  for (char c : rest.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(rest.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int count = static_cast<int>(digits.size());
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else if (exponent + 1 >= count) {
    text += digits;
    text.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(exponent + 1));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return text;
}

}  // namespace qf
