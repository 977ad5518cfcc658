// The lines from the host: trimming, exact matching and the badge label rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shim_host_lines.h"

namespace perchlet {
namespace {

using Kind = HostLine::Kind;

// Each case goes through interpret_host_line and must give both the kind and the badge label. Only
// surrounding white space is forgiven. "quit" and "badge" match case by case, and a badge takes
// one space and then ASCII digits only. Zero, in any number of zeros, gives an empty label. Up to
// 99 the digits stay as sent, leading zeros included. From 100 on, even past 64 bits, the label is
// "99+".
TEST(PerchletHostLines, MatchesQuitAndBadgeLinesExactly) {
  struct Case {
    std::string line;
    Kind kind;
    std::string label;
  };
  // "0100" gives "99+" while "000…005" keeps all its zeros, so the cap follows the value and not
  // the number of digits.
  const std::vector<Case> cases = {
      {"quit", Kind::kQuit, ""},
      {"  quit  ", Kind::kQuit, ""},
      {"\tquit\r", Kind::kQuit, ""},
      {"QUIT", Kind::kIgnored, ""},
      {"Quit", Kind::kIgnored, ""},
      {"quit now", Kind::kIgnored, ""},
      {"qu it", Kind::kIgnored, ""},
      {"", Kind::kIgnored, ""},
      {"badge 0", Kind::kBadge, ""},
      {"badge 000", Kind::kBadge, ""},
      {"badge 1", Kind::kBadge, "1"},
      {"badge 007", Kind::kBadge, "007"},
      {"badge 99", Kind::kBadge, "99"},
      {"badge 099", Kind::kBadge, "099"},
      {"badge 100", Kind::kBadge, "99+"},
      {"badge 0100", Kind::kBadge, "99+"},
      {"badge 9223372036854775807", Kind::kBadge, "99+"},
      {"badge 99999999999999999999999999999", Kind::kBadge, "99+"},
      {"badge 000000000000000000000000000005", Kind::kBadge, "000000000000000000000000000005"},
      {" badge 4 \r", Kind::kBadge, "4"},
      {"badge -1", Kind::kIgnored, ""},
      {"badge +1", Kind::kIgnored, ""},
      {"badge 5a", Kind::kIgnored, ""},
      {"badge", Kind::kIgnored, ""},
      {"badge ", Kind::kIgnored, ""},
      {"badge  5", Kind::kIgnored, ""},
      {"badge 1 2", Kind::kIgnored, ""},
      {"badge\t5", Kind::kIgnored, ""},
      {"Badge 5", Kind::kIgnored, ""},
      {"badge \xEF\xBC\x95", Kind::kIgnored, ""},  // a full-width digit five
      {"badge 5\xEF\xBF\xBD", Kind::kIgnored, ""},
  };
  for (const Case& c : cases) {
    const HostLine line = interpret_host_line(c.line);
    // The quotes in the failure message make leading and trailing white space in the failing line
    // visible.
    EXPECT_EQ(line.kind, c.kind) << '"' << c.line << '"';
    EXPECT_EQ(line.badge_label, c.label) << '"' << c.line << '"';
  }
}

// Unicode white space and line separators are trimmed at both ends, besides ASCII white space.
// Zero width space, the byte order mark, NUL and anything between the ends stay.
TEST(PerchletHostLines, TrimsThePlatformsWhiteSpaceAndLineBreaksOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {" \t\n\v\f\r quit \r\n", "quit"},
      {"\xC2\xA0quit\xC2\x85", "quit"},                 // no-break space, next line
      {"\xE3\x80\x80quit\xE2\x80\xA8", "quit"},         // ideographic space, line separator
      {"\xE2\x80\x80\xE2\x80\x8Aquit\xE2\x80\xA9", "quit"},  // en quad, hair space, para sep
      {"\xE1\x9A\x80quit\xE2\x80\xAF\xE2\x81\x9F", "quit"},  // ogham, narrow nbsp, math space
      {"\xE2\x80\x8Bquit", "\xE2\x80\x8Bquit"},         // zero width space is not white space
      {"\xEF\xBB\xBFquit", "\xEF\xBB\xBFquit"},         // nor is a byte order mark
      {std::string("quit\0", 5), std::string("quit\0", 5)},
      {"a b", "a b"},
      {" \t ", ""},
      {"\xC3\xA9 \xC3\xA9", "\xC3\xA9 \xC3\xA9"},
  };
  // A string of only white space trims to empty.
  for (const Case& c : cases) EXPECT_EQ(trim_host_whitespace(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace perchlet
