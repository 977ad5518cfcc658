// The Unicode tables behind unicode_text.h, generated from the Unicode Character Database by
// tools/gen_unicode_tables.py into unicode_tables.cpp (which states the version). Each table
// is sorted by code point so lookups can binary-search it.
#pragma once

#include <cstdint>
#include <span>

namespace qf::unicode_tables {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Characters first, first + stride, ..., last each map to themselves plus delta.
struct LowercaseRun {
  char32_t first;
  char32_t last;
  uint8_t stride;
  int32_t delta;
};

// A character whose lowercase mapping is more than one character.
struct LowercaseExpansion {
  char32_t code;
  uint8_t length;
  char32_t mapped[3];
};

extern const char kUnicodeVersion[];
extern const std::span<const CodeRange> kWhiteSpace;
extern const std::span<const LowercaseRun> kLowercaseRuns;
extern const std::span<const LowercaseExpansion> kLowercaseExpansions;

}  // namespace qf::unicode_tables
