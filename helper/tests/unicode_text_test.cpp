// Unicode text helpers: White_Space trimming, the default lowercase mapping of single
// characters, matching normalization, scalar counting and cutting on character boundaries.
#include "protocol/unicode_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/unicode_tables.h"

namespace qf {
namespace {

// The version is checked first because every property and mapping expectation below is read
// against this one table release.
TEST(UnicodeTables, ComeFromUnicode15) {
  EXPECT_STREQ(unicode_tables::kUnicodeVersion, "15.0.0");
}

TEST(WhiteSpace, ExactlyTheProperty) {
  // Each listed code point must have the property. The streamed hex value names any failing one.
  const std::vector<char32_t> white = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20,   0x85,   0xA0,
                                       0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F,
                                       0x3000};
  for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << uint32_t{c};
  // These are near neighbours of the accepted values: the controls on either side of the
  // tab-to-carriage-return run, the ones next to 0x20 and 0x85, the zero-width characters, U+180E,
  // 0x3001 and the highest scalar. Each one must be rejected.
  const std::vector<char32_t> not_white = {0x00, 0x08, 0x0E, 0x1F, 0x21,   0x84,    0x9F,
                                           0x200B, 0x200C, 0x200D, 0xFEFF, 0x180E, 0x3001,
                                           0x10FFFF};
  for (char32_t c : not_white) EXPECT_FALSE(is_white_space(c)) << std::hex << uint32_t{c};
}

TEST(Trim, RemovesWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string in, out;
  };
  // Only characters with the property are removed, and only at the two ends. Inner spaces, a
  // leading U+200B and an invalid byte all survive.
  const std::vector<Case> cases = {
      {"", ""},
      {"  \t\r\n", ""},
      {"\xE3\x80\x80" "Mail\xC2\xA0", "Mail"},           // U+3000 ... U+00A0
      {" a b ", "a b"},
      {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},          // U+200B is not White_Space
      {"\xC2\x85x\xE2\x80\xA8", "x"},                    // U+0085, U+2028
      {" \xC3\xA9 ", "\xC3\xA9"},
      {" \xFF ", "\xFF"},                                 // an invalid byte is kept
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

// The mapping returns a u32string because one character can lower to several. Characters with no
// lowercase form, such as 0x00DF, 0x0101 and 0x10FFFF, come back as one-element strings holding
// themselves.
TEST(Lowercase, DefaultMappingOfSingleCharacters) {
  EXPECT_EQ(lowercase_mapping(U'A'), U"a");
  EXPECT_EQ(lowercase_mapping(0x0130), std::u32string({U'i', 0x0307}));
  EXPECT_EQ(lowercase_mapping(0x03A3), std::u32string(1, 0x03C3));  // never final sigma
  EXPECT_EQ(lowercase_mapping(0x0049), U"i");                        // no Turkish rule
  EXPECT_EQ(lowercase_mapping(0x00DF), std::u32string(1, 0x00DF));
  EXPECT_EQ(lowercase_mapping(0x0100), std::u32string(1, 0x0101));   // alternating pairs
  EXPECT_EQ(lowercase_mapping(0x0101), std::u32string(1, 0x0101));
  EXPECT_EQ(lowercase_mapping(0x1E9E), std::u32string(1, 0x00DF));
  EXPECT_EQ(lowercase_mapping(0x2126), std::u32string(1, 0x03C9));   // OHM SIGN
  EXPECT_EQ(lowercase_mapping(0x1F88), std::u32string(1, 0x1F80));
  EXPECT_EQ(lowercase_mapping(0x10400), std::u32string(1, 0x10428)); // Deseret
  EXPECT_EQ(lowercase_mapping(0x1E921), std::u32string(1, 0x1E943)); // Adlam, the last one
  EXPECT_EQ(lowercase_mapping(0x10FFFF), std::u32string(1, 0x10FFFF));

  // The whole-string form applies the single-character mapping one character at a time with no
  // context. Each capital sigma lowers the same way wherever it stands, and the two-byte first
  // character becomes two characters, three bytes in all.
  EXPECT_EQ(lowercase("\xC4\xB0STANBUL \xCE\xA3\xCE\x9F\xCE\xA3"),
            "i\xCC\x87stanbul \xCF\x83\xCE\xBF\xCF\x83");
  EXPECT_EQ(lowercase("A\xFF" "B"), "a\xFF" "b");  // an invalid byte passes unchanged
}

TEST(NormalizeForMatch, DropsZeroWidthCharactersAndLowercases) {
  // Zero-width characters are removed wherever they sit, not only at the ends, and the rest is
  // then lowercased.
  EXPECT_EQ(normalize_for_match("Re\xE2\x80\x8Bp\xE2\x80\x8Co\xE2\x80\x8Dr\xEF\xBB\xBFT"), "report");
  EXPECT_EQ(normalize_for_match("\xE2\x80\x8B\xE2\x80\x8B"), "");
  // The lowercasing expands here as lowercase does, so the normalized text can be longer than its
  // input.
  EXPECT_EQ(normalize_for_match("\xC4\xB0"), "i\xCC\x87");
}

TEST(CountScalars, CountsCharactersNotBytes) {
  EXPECT_EQ(count_scalars(""), 0u);
  EXPECT_EQ(count_scalars("ab"), 2u);
  // Characters of two, three and four bytes, nine bytes in all, count as three.
  EXPECT_EQ(count_scalars("\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80"), 3u);
  // The three bytes of a truncated four-byte sequence count separately. This is the same per-byte
  // treatment the decoder cases below show.
  EXPECT_EQ(count_scalars("\xF0\x9F\x98"), 3u);  // a cut-short sequence: one per byte
}

TEST(Utf8, RoundTripsAndReplacesInvalidBytes) {
  const std::string text = "a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80";
  EXPECT_EQ(decode_utf8(text), (std::u32string{U'a', 0xE9, 0x2026, 0x1F600}));
  // Encoding the decoded scalars must give back the original bytes exactly, across the one-, two-,
  // three- and four-byte forms.
  EXPECT_EQ(encode_utf8(decode_utf8(text)), text);
  // Overlong, surrogate and cut-short sequences are one replacement per byte.
  EXPECT_EQ(decode_utf8("\xC0\xAF"), (std::u32string{0xFFFD, 0xFFFD}));
  EXPECT_EQ(decode_utf8("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(decode_utf8("\xE2\x80"), (std::u32string{0xFFFD, 0xFFFD}));
  // A surrogate and a value above 0x10FFFF are each encoded as the three-byte replacement
  // character, never as out-of-range UTF-8.
  EXPECT_EQ(encode_utf8(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CutToBytes, CutsOnACharacterBoundaryAndAppendsAnEllipsis) {
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
    bool cut;
  };
  // Text of exactly max bytes stays whole with cut false. Anything longer keeps at most max bytes
  // of whole characters and then gets the three-byte ellipsis, so the output can reach max + 3
  // bytes. With max 4, the first three-byte character fits, the second would end at byte 6 and is
  // dropped, and the result is two ellipses. With max 0, non-empty text becomes the ellipsis
  // alone.
  const std::vector<Case> cases = {
      {std::string(256, 'a'), 256, std::string(256, 'a'), false},
      {std::string(257, 'a'), 256, std::string(256, 'a') + ellipsis, true},
      {std::string(254, 'a') + "\xC3\xA9", 256, std::string(254, 'a') + "\xC3\xA9", false},
      {std::string(254, 'a') + "\xC3\xA9" "b", 256, std::string(254, 'a') + "\xC3\xA9" + ellipsis,
       true},
      // Byte 256 falls inside a two-byte character: cut before it.
      {std::string(255, 'a') + "\xC3\xA9", 256, std::string(255, 'a') + ellipsis, true},
      {std::string(254, 'a') + "\xF0\x9F\x98\x80", 256, std::string(254, 'a') + ellipsis, true},
      {"\xE2\x80\xA6\xE2\x80\xA6", 4, ellipsis + ellipsis, true},
      {"abc", 0, ellipsis, true},
      {"", 0, "", false},
  };
  for (const Case& c : cases) {
    const CutText result = cut_to_bytes(c.in, c.max);
    EXPECT_EQ(result.text, c.out) << c.in.size() << " bytes, max " << c.max;
    EXPECT_EQ(result.cut, c.cut) << c.in.size() << " bytes, max " << c.max;
  }
  // cut_text takes no limit. 300 bytes come out as 259, which is 256 bytes plus the three-byte
  // ellipsis, so it behaves as a 256-byte cut.
  EXPECT_EQ(cut_text(std::string(300, 'x')).text.size(), 259u);
}

}  // namespace
}  // namespace qf
