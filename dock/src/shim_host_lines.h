// What one line from the host asks for. A line is trimmed of white space and line breaks at
// both ends, then matched exactly and case-sensitively: "quit", or "badge " followed by one
// or more of the digits 0-9. Every other line is ignored without a reply.
#pragma once

#include <string>
#include <string_view>

namespace perchlet {

struct HostLine {
  enum class Kind { kIgnored, kQuit, kBadge };
  Kind kind = Kind::kIgnored;
  std::string badge_label;  // for kBadge: the Dock tile label, empty to remove the badge
};

// `line` is valid UTF-8 without its line feed.
HostLine interpret_host_line(std::string_view line);

// `text` without the white space and line breaks at its ends: the characters of Unicode
// category Z (space, line and paragraph separators), U+0009 to U+000D and U+0085 — the
// platform's white-space-and-newline set.
std::string_view trim_host_whitespace(std::string_view text);

// The badge label for a run of decimal digits: its value, read as a saturating signed
// 64-bit integer, shows "99+" from 100, the digits as received (leading zeros kept) from 1
// to 99, and no badge (empty) at 0.
std::string badge_label_for_digits(std::string_view digits);

}  // namespace perchlet
