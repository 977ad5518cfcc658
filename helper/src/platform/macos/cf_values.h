// Conversions between CoreFoundation values and C++ values, shared by the Quartz queries and
// the accessibility engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/macos/cf_ref.h"
#include "platform/frameworks.h"

namespace qf {

// A CFString of UTF-8 text. Creating one fails only when memory is exhausted; then the process
// aborts, since nothing sensible can follow.
CFRef<CFStringRef> make_cf_string(std::string_view utf8);

// The UTF-8 text of a CFString (unpaired surrogates become U+FFFD).
std::string string_of(CFStringRef string);

// The value as a signed 64-bit integer when it is a CFNumber that converts exactly.
std::optional<int64_t> exact_int64_of(CFTypeRef value);
// The value of a CFNumber read as a signed 64-bit integer (fractions cut), nullopt when the
// value is no number.
std::optional<int64_t> int64_of(CFTypeRef value);

bool is_cf_type(CFTypeRef value, CFTypeID type_id);

}  // namespace qf
