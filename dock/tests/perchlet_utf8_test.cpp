// Decoding the host's bytes across reads: characters split between chunks arrive whole,
// invalid bytes become U+FFFD without taking their neighbours with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shim_utf8.h"

namespace perchlet {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

std::string decode_in_pieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  Utf8StreamDecoder decoder;
  std::string text;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    text += decoder.decode(std::string_view(bytes).substr(from, cut - from));
    from = cut;
  }
  return text + decoder.decode(std::string_view(bytes).substr(from));
}

TEST(PerchletUtf8, ValidTextSurvivesAnySplitIntoTwoOrThreeReads) {
  // One, two, three and four byte characters side by side.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF";
  for (std::size_t first = 0; first <= text.size(); ++first) {
    EXPECT_EQ(decode_in_pieces(text, {first}), text) << "cut at " << first;
    for (std::size_t second = first; second <= text.size(); ++second) {
      EXPECT_EQ(decode_in_pieces(text, {first, second}), text) << first << "," << second;
    }
  }
}

TEST(PerchletUtf8, EachInvalidPartBecomesOneReplacementCharacter) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a\xFF" "b", "a" + kReplacement + "b"},
      {"a\x80\x80" "b", "a" + kReplacement + kReplacement + "b"},  // lone continuations
      {"\xC0\x80", kReplacement + kReplacement},                   // overlong NUL
      {"\xE0\x80\x80", kReplacement + kReplacement + kReplacement},  // overlong
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // a surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {"\xF5", kReplacement},
      {"\xE2\x82" "x", kReplacement + "x"},       // truncated, then ASCII: one part
      {"\xF0\x9F\x98" "x", kReplacement + "x"},
      {"\xC3\xC3\xA9", kReplacement + "\xC3\xA9"},  // a broken start before a good one
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_in_pieces(c.bytes, {}), c.text);
    // The same bytes one at a time decode the same way.
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) every_byte.push_back(cut);
    EXPECT_EQ(decode_in_pieces(c.bytes, every_byte), c.text);
  }
}

TEST(PerchletUtf8, CarriedBytesThatTheNextReadDoesNotCompleteAreReplaced) {
  Utf8StreamDecoder decoder;
  EXPECT_EQ(decoder.decode("ok\xE2\x82"), "ok");
  EXPECT_EQ(decoder.decode("\n"), kReplacement + "\n");
  EXPECT_EQ(decoder.decode("\xC3"), "");
  EXPECT_EQ(decoder.decode("\xA9"), "\xC3\xA9");
}

TEST(PerchletUtf8, CountsUtf16CodeUnits) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xC3\xA9\xE2\x82\xAC"), 2u);
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80"), 2u);  // a surrogate pair
}

}  // namespace
}  // namespace perchlet
