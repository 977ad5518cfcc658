// The stand-in CoreFoundation: reference counts and live-object accounting (what lets every
// other test prove a request released what it obtained), collections that retain their
// values, CFEqual, CFString over UTF-16 with CF's refusal of malformed UTF-8 and its
// CFStringGetBytes range rules, and CFNumber conversions that report loss.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/macos/cf_ref.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"

namespace {

using qf::CFRef;
using namespace standin;

// Wraps CFStringCreateWithBytes so the +1 reference the create call returns is adopted and
// released when the CFRef goes out of scope. A refused byte sequence yields a CFRef holding null.
// `external` is passed as the isExternalRepresentation flag.
CFRef<CFStringRef> string_from_bytes(const std::string& bytes, bool external = false) {
  return CFRef<CFStringRef>::adopt(CFStringCreateWithBytes(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
      static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8, external));
}

// The value is stored as a 64-bit integer. CFNumberIsFloatType on the result is expected to be
// false.
CFRef<CFNumberRef> int_number(int64_t value) {
  return CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
}

// The value is stored as a Float64, so CFNumberIsFloatType on the result is expected to be true.
CFRef<CFNumberRef> double_number(double value) {
  return CFRef<CFNumberRef>::adopt(CFNumberCreate(nullptr, kCFNumberFloat64Type, &value));
}

TEST(StandinCFObject, RetainReleaseAndLiveCount) {
  // Counts are measured against a base taken at the start, so objects left alive by earlier tests
  // do not affect these checks.
  const long base = live_objects();
  CFStringRef text = make_string("a");
  EXPECT_EQ(live_objects(), base + 1);
  // CFRetain hands back the same pointer it was given and raises the count from 1 to 2.
  EXPECT_EQ(CFRetain(text), text);
  CFRelease(text);
  EXPECT_EQ(live_objects(), base + 1) << "one reference is still held";
  CFRelease(text);
  EXPECT_EQ(live_objects(), base);

  // Constants are neither counted nor freed, however often they are released.
  CFRetain(kCFBooleanTrue);
  // Two releases against one retain would free a counted object, and a second free would abort as
  // in the death test below. Constants survive it, and the live count stays at the base.
  CFRelease(kCFBooleanTrue);
  CFRelease(kCFBooleanTrue);
  CFRelease(kCGWindowNumber);
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_EQ(string_utf8(kCGWindowNumber), "kCGWindowNumber");
  EXPECT_EQ(live_objects(), base);
}

TEST(StandinCFObject, CollectionsRetainWhatTheyHold) {
  const long base = live_objects();
  {
    CFStringRef value = make_string("kept");
    // With kCFTypeArrayCallBacks the array retains the single value read through &value, so the
    // string's count becomes 2 before the release below.
    CFArrayRef array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(&value), 1,
                                     &kCFTypeArrayCallBacks);
    CFRelease(value);  // the array's reference keeps it alive
    ASSERT_EQ(CFArrayGetCount(array), 1);
    EXPECT_EQ(string_utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 0))), "kept");
    // Two live objects: the array and the string it still retains.
    EXPECT_EQ(live_objects(), base + 2);
    CFRelease(array);
    // Releasing the array releases the string it held, so both go and the count returns to the
    // base.
    EXPECT_EQ(live_objects(), base);
  }
  {
    auto key = string_from_bytes("Width");
    auto value = int_number(800);
    // The same key object appears twice, paired with two different values.
    const void* keys[] = {key.get(), key.get()};
    auto other = int_number(1);
    const void* values[] = {value.get(), other.get()};
    auto dictionary = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(
        nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 1) << "a repeated key keeps the first value";
    auto lookup = string_from_bytes("Width");  // another object with the same characters
    // The lookup uses a distinct object that only shares the characters. A hit therefore shows the
    // dictionary compares keys by CFEqual content, not by pointer.
    EXPECT_EQ(CFDictionaryGetValue(dictionary.get(), lookup.get()), value.get());
    auto missing = string_from_bytes("Height");
    EXPECT_EQ(CFDictionaryGetValue(dictionary.get(), missing.get()), nullptr);
  }
  {
    auto plain = string_from_bytes("styled");
    // Created with null attributes. The attributed string's inner string must compare equal to the
    // plain one while keeping the CFString type id.
    auto attributed = CFRef<CFAttributedStringRef>::adopt(
        CFAttributedStringCreate(nullptr, plain.get(), nullptr));
    CFStringRef inner = CFAttributedStringGetString(attributed.get());
    EXPECT_EQ(CFGetTypeID(attributed.get()), CFAttributedStringGetTypeID());
    EXPECT_EQ(CFGetTypeID(inner), CFStringGetTypeID());
    EXPECT_TRUE(CFEqual(inner, plain.get()));
  }
  // Each CFRef in the blocks above released what it adopted, and the dictionary released its
  // retained keys and values, so nothing is left over.
  EXPECT_EQ(live_objects(), base);
}

TEST(StandinCFObjectDeathTest, DoubleReleaseAbortsLoudly) {
  // EXPECT_DEATH runs the block in a child process. It passes only if the second release aborts
  // and writes a message containing the given text.
  EXPECT_DEATH(
      {
        CFStringRef text = make_string("once");
        CFRelease(text);
        CFRelease(text);
      },
      "after its last release");
}

TEST(StandinCFObject, EqualityByContentAndValue) {
  auto a = string_from_bytes("é");
  // Two spellings of the same text in source yield equal UTF-16 content, so CFEqual holds even
  // though the input byte strings are written differently.
  auto b = string_from_bytes("\xC3\xA9");
  auto c = string_from_bytes("e");
  EXPECT_TRUE(CFEqual(a.get(), b.get()));
  EXPECT_FALSE(CFEqual(a.get(), c.get()));
  // Numbers compare by value across storage types: the integer 2 equals the double 2.0, but not
  // 2.5.
  EXPECT_TRUE(CFEqual(int_number(2).get(), double_number(2.0).get()));
  EXPECT_FALSE(CFEqual(int_number(2).get(), double_number(2.5).get()));
  EXPECT_FALSE(CFEqual(int_number(1).get(), kCFBooleanTrue)) << "a boolean is not a number";
  EXPECT_TRUE(CFEqual(kCFBooleanFalse, boolean_of(false)));
  EXPECT_FALSE(CFEqual(kCFBooleanTrue, kCFBooleanFalse));
}

TEST(StandinCFString, CreationRefusesMalformedUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    CFIndex length;  // -1: refused (NULL)
  };
  // Lengths are counted in UTF-16 units, not bytes or characters. In the second case, 7 bytes give
  // 4 units because the astral character takes two units.
  const std::vector<Case> cases = {
      {"ascii", "abc", 3},
      {"two-byte and astral", "h\xC3\xA9\xF0\x9F\x98\x80", 4},  // h é + a surrogate pair
      {"embedded NUL", std::string("a\0b", 3), 3},
      {"empty", "", 0},
      {"truncated", "\xC3", -1},
      {"overlong", "\xC0\xAF", -1},
      {"overlong three-byte", "\xE0\x80\xAF", -1},
      {"encoded surrogate", "\xED\xA0\x80", -1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", -1},
      {"stray continuation", "a\x80", -1},
      {"invalid byte", "\xFF", -1},
  };
  for (const Case& c : cases) {
    auto string = string_from_bytes(c.bytes);
    // A negative expected length marks a sequence that CFStringCreateWithBytes must refuse by
    // returning null.
    if (c.length < 0) {
      EXPECT_EQ(string.get(), nullptr) << c.name;
    } else {
      // ASSERT stops the test here, so CFStringGetLength is never called on a null string.
      ASSERT_NE(string.get(), nullptr) << c.name;
      EXPECT_EQ(CFStringGetLength(string.get()), c.length) << c.name;
    }
  }
  // The final true marks the bytes as an external representation, so the leading byte-order mark
  // is consumed rather than kept as a character.
  auto external = string_from_bytes("\xEF\xBB\xBFhi", true);
  EXPECT_EQ(CFStringGetLength(external.get()), 2) << "an external representation drops its BOM";
}

TEST(StandinCFString, GetBytesHonoursRangesBuffersAndSurrogates) {
  // The two literals are split so that the following "b" is not read as part of the last hex
  // escape.
  auto string = string_from_bytes("a\xF0\x9F\x98\x80" "b");  // units: a, high, low, b
  ASSERT_EQ(CFStringGetLength(string.get()), 4);
  struct Case {
    const char* name;
    CFRange range;
    UInt8 loss_byte;
    CFIndex buffer_size;  // -1: no buffer (measure only)
    CFIndex converted;
    std::string bytes;
  };
  // For example, "stops before a character that does not fit" takes "a" (1 byte) into the 3-byte
  // buffer. The pair needs 4 more bytes and does not fit, so conversion stops after 1 unit with 1
  // byte used. A lone high surrogate converts only when a loss byte stands in for it.
  const std::vector<Case> cases = {
      {"whole, measured", CFRangeMake(0, 4), 0, -1, 4, "a\xF0\x9F\x98\x80" "b"},
      {"whole", CFRangeMake(0, 4), 0, 16, 4, "a\xF0\x9F\x98\x80" "b"},
      {"pair only", CFRangeMake(1, 2), 0, 16, 2, "\xF0\x9F\x98\x80"},
      {"stops before a character that does not fit", CFRangeMake(0, 4), 0, 3, 1, "a"},
      {"split pair without loss byte stops", CFRangeMake(1, 1), 0, 16, 0, ""},
      {"split pair with loss byte", CFRangeMake(0, 2), '?', 16, 2, "a?"},
      {"empty range", CFRangeMake(4, 0), 0, 16, 0, ""},
  };
  for (const Case& c : cases) {
    // The buffer is filled with 0xEE, so any byte written beyond `used` shows up in the check
    // below.
    std::vector<UInt8> buffer(16, 0xEE);
    // Set to -1 so the check can tell whether CFStringGetBytes wrote it.
    CFIndex used = -1;
    const CFIndex converted = CFStringGetBytes(
        string.get(), c.range, kCFStringEncodingUTF8, c.loss_byte, false,
        c.buffer_size < 0 ? nullptr : buffer.data(), c.buffer_size < 0 ? 0 : c.buffer_size, &used);
    EXPECT_EQ(converted, c.converted) << c.name;
    EXPECT_EQ(used, static_cast<CFIndex>(c.bytes.size())) << c.name;
    if (c.buffer_size >= 0) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + used), c.bytes) << c.name;
      // The first byte after the used part must still hold the 0xEE fill value.
      EXPECT_EQ(buffer[static_cast<size_t>(used)], 0xEE) << c.name << ": wrote past what it used";
    }
  }
  UniChar units[2] = {};
  // Units 1 and 2 are the high and low halves of the surrogate pair. They are copied as raw UTF-16
  // without any conversion.
  CFStringGetCharacters(string.get(), CFRangeMake(1, 2), units);
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);
  // UTF-8 needs at most 3 bytes per UTF-16 unit, so 4 units give 4 × 3 = 12.
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingUTF8), 12);
}

TEST(StandinCFNumber, ConversionsReportLoss) {
  struct Case {
    const char* name;
    CFRef<CFNumberRef> number;
    CFNumberType type;
    bool exact;
    double expected;  // the value passed back, as a double
  };
  // NaN cannot be compared with EXPECT_EQ, so it appears only as an input. Its expected output is
  // 0.
  const double nan = std::nan("");
  std::vector<Case> cases;
  cases.push_back({"int as SInt64", int_number(-7), kCFNumberSInt64Type, true, -7});
  cases.push_back({"2.0 as SInt64", double_number(2.0), kCFNumberSInt64Type, true, 2});
  cases.push_back({"2.5 as SInt64", double_number(2.5), kCFNumberSInt64Type, false, 2});
  // 300 does not fit in SInt8 and is clamped to 127. The conversion is reported as not exact.
  cases.push_back({"300 as SInt8", int_number(300), kCFNumberSInt8Type, false, 127});
  cases.push_back({"-1 as SInt32", int_number(-1), kCFNumberSInt32Type, true, -1});
  // 1e300 is clamped to INT64_MAX. Its double form is exactly 2^63, which is the value written
  // here.
  cases.push_back({"1e300 as SInt64", double_number(1e300), kCFNumberSInt64Type, false,
                   9223372036854775807.0});
  cases.push_back({"NaN as SInt32", double_number(nan), kCFNumberSInt32Type, false, 0});
  // 2^53 + 1 = 9007199254740993 has no exact double, so it becomes 2^53 = 9007199254740992 and is
  // reported as lossy.
  cases.push_back({"2^53+1 as Float64", int_number((int64_t{1} << 53) + 1), kCFNumberFloat64Type,
                   false, 9007199254740992.0});
  cases.push_back({"int as Float64", int_number(-5), kCFNumberFloat64Type, true, -5});
  // 0.1 has no exact float. The value passed back is the float nearest 0.1, widened again for the
  // comparison.
  cases.push_back({"0.1 as Float32", double_number(0.1), kCFNumberFloat32Type, false,
                   static_cast<double>(0.1f)});
  cases.push_back({"0.5 as Float32", double_number(0.5), kCFNumberFloat32Type, true, 0.5});
  for (const Case& c : cases) {
    // One buffer is large enough for any requested type. The switch below reads back only the
    // member that matches c.type.
    union {
      int8_t i8;
      int32_t i32;
      int64_t i64;
      float f32;
      double f64;
    } out{};
    // The return value is the exactness flag. The converted value is written through the out
    // pointer even when the conversion is lossy.
    const bool exact = CFNumberGetValue(c.number.get(), c.type, &out);
    double got = 0;
    switch (c.type) {
      case kCFNumberSInt8Type: got = out.i8; break;
      case kCFNumberSInt32Type: got = out.i32; break;
      case kCFNumberSInt64Type: got = static_cast<double>(out.i64); break;
      case kCFNumberFloat32Type: got = out.f32; break;
      default: got = out.f64; break;
    }
    EXPECT_EQ(exact, c.exact) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
  EXPECT_TRUE(CFNumberIsFloatType(double_number(2.0).get()));
  EXPECT_FALSE(CFNumberIsFloatType(int_number(2).get()));
}

}  // namespace
