// UTF-8 text arriving from the host in chunks of any size. A character split across two
// reads is carried over to the next chunk instead of spoiling the chunk it started in; bytes
// that are invalid in themselves become U+FFFD, so the line holding them can never match a
// command, and the lines around them are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace perchlet {

class Utf8StreamDecoder {
 public:
  // Valid UTF-8 for the complete characters of the bytes received so far; an incomplete
  // character at the end of `chunk` waits for the next call.
  std::string decode(std::string_view chunk);

 private:
  std::string carried_;  // the start of a character that has not ended yet, at most 3 bytes
};

// The number of UTF-16 code units of valid UTF-8 `text`.
std::size_t utf16_length(std::string_view text);

// The code point starting at `at` of valid UTF-8 `text`, and its length in bytes.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};
CodePoint code_point_at(std::string_view text, std::size_t at);

// The start of the code point that ends just before `end` in valid UTF-8 `text` (end > 0).
std::size_t previous_code_point_start(std::string_view text, std::size_t end);

}  // namespace perchlet
