#include "shim_utf8.h"

namespace perchlet {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How a sequence starting with `lead` goes on: its total length and the allowed range of
// its second byte (narrower than 80..BF where overlong forms, surrogates or values past
// U+10FFFF would follow). A length of 0 marks a byte that can never start a character.
struct LeadRule {
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

LeadRule rule_for(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Checks the sequence at `at`: the number of bytes that are a valid start of it (its full
// length when it is complete and valid).
std::size_t valid_prefix_length(std::string_view bytes, std::size_t at, const LeadRule& rule) {
  std::size_t length = 1;
  while (length < rule.length && at + length < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at + length]);
    const bool fits = length == 1 ? byte >= rule.second_low && byte <= rule.second_high
                                  : is_continuation(byte);
    if (!fits) break;
    ++length;
  }
  return length;
}

}  // namespace

std::string Utf8StreamDecoder::decode(std::string_view chunk) {
  std::string bytes = std::move(carried_);
  carried_.clear();
  bytes.append(chunk);

  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const LeadRule rule = rule_for(static_cast<unsigned char>(bytes[at]));
    if (rule.length == 0) {
      text.append(kReplacementCharacter);
      ++at;
      continue;
    }
    const std::size_t valid = valid_prefix_length(bytes, at, rule);
    if (valid == rule.length) {
      text.append(bytes, at, valid);
    } else if (at + valid == bytes.size()) {
      carried_.assign(bytes, at, valid);  // may still be completed by the next chunk
    } else {
      text.append(kReplacementCharacter);  // the maximal invalid part counts as one
    }
    at += valid;
  }
  return text;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_continuation(byte)) ++units;
    if (byte >= 0xF0) ++units;  // a four-byte character needs a surrogate pair
  }
  return units;
}

CodePoint code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F
                                                                                : lead & 0x07;
  for (std::size_t index = 1; index < length && at + index < text.size(); ++index) {
    value = (value << 6) | (static_cast<unsigned char>(text[at + index]) & 0x3F);
  }
  return {value, length};
}

std::size_t previous_code_point_start(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  return start;
}

}  // namespace perchlet
