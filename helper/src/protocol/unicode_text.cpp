/*
 * UTF-8 text helpers built on one decoder: next_char reads one character, for_each_char walks a
 * string with it, and every public function except append_utf8 and encode_utf8 works through that
 * walk. So all of them share one rule for malformed input: each bad byte is a one-byte invalid
 * character. The lowercasing functions copy such bytes unchanged, while decode_utf8 turns each
 * into U+FFFD. Lookups binary-search the generated tables, and encoding goes through append_utf8.
 */
#include "protocol/unicode_text.h"

#include <algorithm>

#include "protocol/unicode_tables.h"

namespace qf {
namespace {

// Stands in for each invalid byte in decode_utf8, and for any value that is not a scalar value in
// append_utf8.
constexpr char32_t kReplacement = 0xFFFD;

// One character of UTF-8 text: its code point and how many bytes it spans. A byte that does
// not start a well-formed sequence (overlong, surrogate, beyond U+10FFFF, cut short) is one
// character of its own, marked invalid, so no caller ever reads past the end.
struct Utf8Char {
  char32_t code = 0;
  std::size_t size = 1;
  bool valid = false;
};

// Expects pos < text.size(). Example: bytes E2 80 A6 give lead payload 0x02, then (0x02 << 6) |
// 0x00 = 0x80, then (0x80 << 6) | 0x26 = 0x2026, with size 3.
Utf8Char next_char(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};

  // Sequence length, payload bits of the lead byte, and the smallest code point that needs
  // that length (anything below is an overlong form).
  struct Lead {
    std::size_t size;
    unsigned char payload_mask;
    char32_t min;
  };
  Lead form{};
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above would pass
  // U+10FFFF, so these fall to the invalid branch, as do continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    form = {2, 0x1F, 0x80};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    form = {3, 0x0F, 0x800};
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    form = {4, 0x07, 0x10000};
  } else {
    return {lead, 1, false};
  }
  const std::size_t size = form.size;
  const char32_t min = form.min;
  char32_t code = lead & form.payload_mask;
  // Checked before any continuation byte is read, so a sequence cut off by the end of the text
  // never indexes past it.
  if (text.size() - pos < size) return {lead, 1, false};
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return {lead, 1, false};
    code = (code << 6) | (b & 0x3F);
  }
  // E0 80 80 decodes to 0 (below 0x800, so overlong) and ED A0 80 decodes to 0xD800 (a surrogate).
  // Each is rejected as one invalid byte, so the bytes after it are read again as characters of
  // their own.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {lead, 1, false};
  }
  return {code, size, true};
}

// Calls visit(char, bytes) for each character in order.
template <typename Visit>
void for_each_char(std::string_view text, Visit visit) {
  // The loop always advances, because next_char reports a size of at least 1.
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = next_char(text, pos);
    visit(c, text.substr(pos, c.size));
    pos += c.size;
  }
}

bool is_zero_width(char32_t c) {
  return c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF;
}

// Appends the lowercase form of one character; an invalid byte is kept as it is.
void append_lowercase(std::string& out, const Utf8Char& c, std::string_view bytes) {
  if (!c.valid) {
    out.append(bytes);
    return;
  }
  for (char32_t mapped : lowercase_mapping(c.code)) append_utf8(out, mapped);
}

}  // namespace

bool is_white_space(char32_t c) {
  const auto& table = unicode_tables::kWhiteSpace;
  // upper_bound finds the first range that starts after c, so only the range just before it can
  // hold c. With ranges [10,13] and [20,20], c = 15 lands after [10,13], but 15 > 13, so the
  // result is false.
  auto it = std::upper_bound(table.begin(), table.end(), c,
                             [](char32_t code, const auto& range) { return code < range.first; });
  return it != table.begin() && c <= std::prev(it)->last;
}

std::u32string lowercase_mapping(char32_t c) {
  const auto& expansions = unicode_tables::kLowercaseExpansions;
  auto special = std::lower_bound(
      expansions.begin(), expansions.end(), c,
      [](const auto& entry, char32_t code) { return entry.code < code; });
  // Expansions are searched first, so a character listed there wins over any run that also covers
  // it.
  if (special != expansions.end() && special->code == c) {
    return std::u32string(special->mapped, special->length);
  }
  const auto& runs = unicode_tables::kLowercaseRuns;
  auto it = std::upper_bound(runs.begin(), runs.end(), c,
                             [](char32_t code, const auto& run) { return code < run.first; });
  if (it != runs.begin()) {
    const auto& run = *std::prev(it);
    // A run covers only every stride-th code from first. With first 0x100 and stride 2, 0x102 is
    // mapped and 0x103 is not. The sum is done in int64_t, so a negative delta subtracts.
    if (c <= run.last && (c - run.first) % run.stride == 0) {
      return std::u32string(1, static_cast<char32_t>(static_cast<int64_t>(c) + run.delta));
    }
  }
  return std::u32string(1, c);
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for_each_char(text, [&](const Utf8Char& c, std::string_view) {
    out.push_back(c.valid ? c.code : kReplacement);
  });
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Replacing such values here keeps the output of encode_utf8, lowercase and normalize_for_match
  // well-formed. Example: 0x2026 gives E2 80 A6.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::string trim(std::string_view text) {
  std::size_t begin = text.size();  // first byte of the first kept character
  std::size_t end = 0;              // one past the last kept character
  std::size_t pos = 0;
  for_each_char(text, [&](const Utf8Char& c, std::string_view bytes) {
    // Invalid bytes never count as white space, so they are kept and stop the trim.
    if (!(c.valid && is_white_space(c.code))) {
      begin = std::min(begin, pos);
      end = pos + bytes.size();
    }
    pos += bytes.size();
  });
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

std::string lowercase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](const Utf8Char& c, std::string_view bytes) {
    append_lowercase(out, c, bytes);
  });
  return out;
}

std::string normalize_for_match(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](const Utf8Char& c, std::string_view bytes) {
    // Zero-width characters are dropped before lowercasing, so texts that differ only by them
    // normalize to the same bytes.
    if (c.valid && is_zero_width(c.code)) return;
    append_lowercase(out, c, bytes);
  });
  return out;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for_each_char(text, [&](const Utf8Char&, std::string_view) { ++count; });
  return count;
}

CutText cut_to_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return {std::string(text), false};
  std::size_t keep = 0;
  // Example: with max_bytes 2 and bytes 61 C3 A9, "a" fits (keep becomes 1), but the two-byte
  // character would end at 3 > 2, so the result is 61 followed by the ellipsis. The three ellipsis
  // bytes come on top of max_bytes, and max_bytes 0 gives the ellipsis alone.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t size = next_char(text, pos).size;
    if (pos + size > max_bytes) break;
    pos += size;
    keep = pos;
  }
  std::string out(text.substr(0, keep));
  out.append("\xE2\x80\xA6");  // U+2026 HORIZONTAL ELLIPSIS
  return {std::move(out), true};
}

}  // namespace qf
