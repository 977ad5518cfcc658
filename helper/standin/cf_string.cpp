// CFString over UTF-16 code units, as CF counts lengths and ranges, and CFAttributedString,
// whose attributes the desktop never needs: it is a plain string in a wrapper. Only the UTF-8
// encoding is supported; any other is a misuse the stand-in reports loudly.
#include <algorithm>
#include <climits>

#include "standin/cf_checked.h"
#include "standin/cf_object.h"
#include "standin/fatal.h"
#include "standin/utf_conversion.h"

using namespace standin;

namespace {

// Every call that takes an encoding goes through this first, so a non-UTF-8 encoding aborts before
// any input is read.
void require_utf8(CFStringEncoding encoding, const char* call) {
  if (encoding != kCFStringEncodingUTF8) {
    fatal((std::string(call) + ": the stand-in supports only kCFStringEncodingUTF8").c_str());
  }
}

// Reads the units through checked_object with kind string, naming the caller in any abort.
const std::u16string& units_of(CFStringRef string, const char* call) {
  return checked_object<CFStringObject>(string, CFKind::string, call)->units;
}

// Written as length > size - location so that no sum can overflow. A location equal to size with
// length 0 is an allowed empty range. With 5 units, {3, 3} aborts because 3 > 5 - 3.
void require_range(const std::u16string& units, CFRange range, const char* call) {
  const auto size = static_cast<CFIndex>(units.size());
  if (range.location < 0 || range.length < 0 || range.location > size ||
      range.length > size - range.location) {
    fatal((std::string(call) + ": range outside the string").c_str());
  }
}

// UTF-16 surrogate ranges: a high unit followed by a low unit encodes one code point above 0xFFFF.
bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

extern "C" {

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  require_utf8(encoding, "CFStringCreateWithBytes");
  // A null pointer is allowed only with length 0, which gives an empty string.
  if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) {
    fatal("CFStringCreateWithBytes: no bytes or a negative length");
  }
  std::string_view input(reinterpret_cast<const char*>(bytes), static_cast<size_t>(numBytes));
  // With isExternalRepresentation set, these three leading bytes are dropped before decoding.
  if (isExternalRepresentation && input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
  std::u16string units;
  if (!decode_utf8_strict(input, units)) return nullptr;  // CF refuses malformed UTF-8
  return static_cast<CFStringRef>(ref_of(new CFStringObject(std::move(units))));
}

CFIndex CFStringGetLength(CFStringRef theString) {
  return static_cast<CFIndex>(units_of(theString, "CFStringGetLength").size());
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                         UInt8 lossByte, Boolean, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen) {
  require_utf8(encoding, "CFStringGetBytes");
  const std::u16string& units = units_of(theString, "CFStringGetBytes");
  require_range(units, range, "CFStringGetBytes");
  const CFIndex end = range.location + range.length;
  CFIndex converted = 0, used = 0;
  std::string bytes;
  // Walks one character at a time: a surrogate pair is one step of two units, and everything else
  // is one unit.
  for (CFIndex i = range.location; i < end;) {
    bytes.clear();
    CFIndex step = 1;
    const char16_t c = units[static_cast<size_t>(i)];
    // The pair is combined only if its low half is inside the range; a high surrogate at the end
    // of the range is treated as unpaired.
    if (is_high_surrogate(c) && i + 1 < end && is_low_surrogate(units[static_cast<size_t>(i + 1)])) {
      // The code point is 0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00). For example, 0xD83D
      // 0xDE00 gives 0x1F600, which takes four UTF-8 bytes.
      append_utf8(bytes, 0x10000 + ((c - 0xD800u) << 10) +
                             (units[static_cast<size_t>(i + 1)] - 0xDC00u));
      step = 2;
    } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
      if (lossByte == 0) break;  // unconvertible and no substitute: conversion stops here
      bytes.push_back(static_cast<char>(lossByte));
    } else {
      append_utf8(bytes, c);
    }
    const auto n = static_cast<CFIndex>(bytes.size());
    // With no buffer the call only measures: maxBufLen is ignored and used counts the bytes the
    // whole range needs.
    if (buffer != nullptr) {
      // A character is written whole or not at all. For "aé" into 2 bytes, 'a' takes 1 byte and
      // 'é' needs 2 with only 1 left, so the call returns 1 unit converted and 1 byte used.
      if (n > maxBufLen - used) break;  // the next character does not fit whole
      std::copy(bytes.begin(), bytes.end(), buffer + used);
    }
    used += n;
    converted += step;
    i += step;
  }
  if (usedBufLen != nullptr) *usedBufLen = used;
  // Returns UTF-16 units converted, not bytes; the byte count goes back through usedBufLen. The
  // isExternalRepresentation argument is not used here.
  return converted;
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
  const std::u16string& units = units_of(theString, "CFStringGetCharacters");
  require_range(units, range, "CFStringGetCharacters");
  // A null buffer is accepted only for an empty range.
  if (range.length > 0 && buffer == nullptr) fatal("CFStringGetCharacters: NULL buffer");
  for (CFIndex i = 0; i < range.length; ++i) {
    buffer[i] = units[static_cast<size_t>(range.location + i)];
  }
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  require_utf8(encoding, "CFStringGetMaximumSizeForEncoding");
  // A UTF-16 unit needs at most three UTF-8 bytes (a pair needs four for two units).
  if (length < 0 || length > LONG_MAX / 3) return -1;  // kCFNotFound: the size overflows
  // For example, 10 units need at most 30 bytes.
  return length * 3;
}

CFAttributedStringRef CFAttributedStringCreate(CFAllocatorRef, CFStringRef str, CFDictionaryRef) {
  const std::u16string& units = units_of(str, "CFAttributedStringCreate");
  // The units are copied into a new inner string. str itself is not retained, and the attributes
  // are ignored.
  return static_cast<CFAttributedStringRef>(ref_of(new CFAttributedStringObject(units)));
}

CFStringRef CFAttributedStringGetString(CFAttributedStringRef aStr) {
  // Returns the inner string without retaining it. It stays valid only while the attributed string
  // lives, since the wrapper's destructor releases it.
  return checked_object<CFAttributedStringObject>(aStr, CFKind::attributed_string,
                                                  "CFAttributedStringGetString")
      ->string;
}

}  // extern "C"
