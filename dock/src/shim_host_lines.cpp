/*
 * Turns one decoded line from the host into a command: trims white space by walking UTF-8 code
 * points from both ends, then matches "quit" or "badge " plus digits, and turns the digits into a
 * Dock label through a saturating integer read.
 */
#include "shim_host_lines.h"

#include <cstdint>
#include <limits>

#include "shim_utf8.h"

namespace perchlet {
namespace {

constexpr std::string_view kQuitLine = "quit";
constexpr std::string_view kBadgePrefix = "badge ";

bool is_host_whitespace(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool all_decimal_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string_view trim_host_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const CodePoint point = code_point_at(text, begin);
    if (!is_host_whitespace(point.value)) break;
    begin += point.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_code_point_start(text, end);
    if (!is_host_whitespace(code_point_at(text, start).value)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string badge_label_for_digits(std::string_view digits) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (const char c : digits) {
    const int digit = c - '0';
    // Saturates instead of overflowing: once another digit would pass the int64 maximum, value
    // stays at that maximum, which still shows "99+".
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  if (value >= 100) return "99+";
  // For example "007" shows "007", "150" shows "99+", and "0" or "000" removes the badge.
  if (value >= 1) return std::string(digits);
  return {};
}

HostLine interpret_host_line(std::string_view line) {
  const std::string_view trimmed = trim_host_whitespace(line);
  if (trimmed == kQuitLine) return {HostLine::Kind::kQuit, {}};
  if (trimmed.starts_with(kBadgePrefix)) {
    const std::string_view digits = trimmed.substr(kBadgePrefix.size());
    // A second space, as in "badge  5", leaves " 5" here, which is not all digits, so the line is
    // ignored.
    if (!digits.empty() && all_decimal_digits(digits)) {
      return {HostLine::Kind::kBadge, badge_label_for_digits(digits)};
    }
  }
  return {};
}

}  // namespace perchlet
