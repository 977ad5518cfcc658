// A JSON text parsed into a small tree that keeps what the request decoder must judge and a
// general JSON value would lose: members in document order with repeated names kept,
// integers apart from numbers with a fraction or exponent, negative integers apart from
// non-negative ones (so an unsigned 64-bit value arrives exact). The parse itself is strict:
// valid UTF-8 and escapes, nothing but JSON whitespace after the value, no byte order mark,
// and at most `max_depth` levels of arrays and objects (the outermost container is level 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct JsonMember;

struct JsonValue {
  enum class Kind : unsigned char {
    null,
    boolean,
    negative_integer,  // written with a minus sign ("-0" included)
    unsigned_integer,  // written without a minus sign, fits 64 bits
    floating,          // a fraction, an exponent, or an integer beyond 64 bits
    string,
    array,
    object,
  };

  Kind kind = Kind::null;
  bool boolean = false;
  int64_t negative_integer = 0;
  uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  std::vector<JsonValue> elements;
  std::vector<JsonMember> members;  // document order; repeated names kept

  bool is(Kind k) const { return kind == k; }
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// The parsed value, or nothing when the text is not one JSON value within the limits above.
std::optional<JsonValue> parse_json_tree(std::string_view text, std::size_t max_depth);

}  // namespace qf
