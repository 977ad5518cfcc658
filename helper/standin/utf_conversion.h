// UTF-8 <-> UTF-16 conversion for CF strings. utf16_of and utf8_of (cf_object.h) never fail:
// they put U+FFFD where the input is malformed. decode_utf8_strict refuses malformed input,
// as CFStringCreateWithBytes does (overlong forms, surrogates, values above U+10FFFF,
// truncated sequences).
#pragma once

#include <string>
#include <string_view>

namespace standin {

bool decode_utf8_strict(std::string_view utf8, std::u16string& out);

// Appends the UTF-8 form of one code point (which must be a valid scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace standin
