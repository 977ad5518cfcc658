// Unicode text helpers shared by the protocol model and the accessibility engine. Inputs are
// UTF-8 (the decoder and the platform layer guarantee valid UTF-8; invalid bytes are treated
// as single characters and never read past the end). The tables come from the Unicode
// Character Database via tools/ (the version is stated in the generated source).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qf {

bool is_white_space(char32_t c);          // the White_Space property
// The default lowercase mapping of one character taken on its own (no context, no language):
// U+0130 gives "i" + U+0307, U+03A3 always U+03C3.
std::u32string lowercase_mapping(char32_t c);

std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);

// Removes White_Space characters at both ends.
std::string trim(std::string_view text);
// Full lowercase, one character at a time.
std::string lowercase(std::string_view text);
// Lowercase with U+200B, U+200C, U+200D and U+FEFF removed; compared byte-wise.
std::string normalize_for_match(std::string_view text);
// Number of Unicode scalar values.
std::size_t count_scalars(std::string_view text);

// A text of at most max_bytes is returned whole; a longer one is cut to the longest prefix of
// at most max_bytes that ends on a character boundary, followed by "…" (U+2026).
struct CutText {
  std::string text;
  bool cut = false;
};
CutText cut_to_bytes(std::string_view text, std::size_t max_bytes);
// The 256-byte cut of accessibility texts.
inline CutText cut_text(std::string_view text) { return cut_to_bytes(text, 256); }

}  // namespace qf
