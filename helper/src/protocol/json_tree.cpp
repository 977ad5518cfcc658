#include "protocol/json_tree.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

namespace qf {
namespace {

using nlohmann::json;

// Builds the tree from nlohmann's SAX events. The stack holds the open containers; a value
// lands in the innermost one (under the name just read when that is an object). Pointers on
// the stack stay valid because only the innermost container's vector grows.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() {
    insert(JsonValue{});
    return true;
  }
  bool boolean(bool value) {
    JsonValue v;
    v.kind = JsonValue::Kind::boolean;
    v.boolean = value;
    insert(std::move(v));
    return true;
  }
  bool number_integer(json::number_integer_t value) {
    JsonValue v;
    v.kind = JsonValue::Kind::negative_integer;
    v.negative_integer = value;
    insert(std::move(v));
    return true;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    JsonValue v;
    v.kind = JsonValue::Kind::unsigned_integer;
    v.unsigned_integer = value;
    insert(std::move(v));
    return true;
  }
  bool number_float(json::number_float_t value, const json::string_t& /*text*/) {
    JsonValue v;
    v.kind = JsonValue::Kind::floating;
    v.floating = value;
    insert(std::move(v));
    return true;
  }
  bool string(json::string_t& value) {
    JsonValue v;
    v.kind = JsonValue::Kind::string;
    v.string = std::move(value);
    insert(std::move(v));
    return true;
  }
  bool binary(json::binary_t& /*value*/) { return false; }  // JSON text never has one

  bool start_object(std::size_t /*size*/) { return open(JsonValue::Kind::object); }
  bool key(json::string_t& name) {
    pending_name_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(JsonValue::Kind::array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& /*error*/) {
    return false;
  }

  JsonValue take_root() { return std::move(root_); }

 private:
  JsonValue* insert(JsonValue value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    JsonValue& parent = *open_.back();
    if (parent.kind == JsonValue::Kind::array) {
      parent.elements.push_back(std::move(value));
      return &parent.elements.back();
    }
    parent.members.push_back(JsonMember{std::move(pending_name_), std::move(value)});
    pending_name_.clear();
    return &parent.members.back().value;
  }

  bool open(JsonValue::Kind kind) {
    if (open_.size() >= max_depth_) return false;
    JsonValue container;
    container.kind = kind;
    open_.push_back(insert(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  std::size_t max_depth_;
  JsonValue root_;
  std::vector<JsonValue*> open_;
  std::string pending_name_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<JsonValue> parse_json_tree(std::string_view text, std::size_t max_depth) {
  // The parser would skip a leading byte order mark, but it is not JSON whitespace; and it
  // takes a NUL byte for the end of its input, so a NUL and anything after it would pass
  // unseen. A NUL is never part of JSON text (inside strings it must be escaped).
  if (text.starts_with(kByteOrderMark)) return std::nullopt;
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  TreeBuilder builder(max_depth);
  try {
    const bool parsed = json::sax_parse(text.begin(), text.end(), &builder,
                                        json::input_format_t::json, /*strict=*/true,
                                        /*ignore_comments=*/false);
    if (!parsed) return std::nullopt;
  } catch (const std::exception&) {
    // Only running out of memory can throw here; the line is then simply not decoded.
    return std::nullopt;
  }
  return builder.take_root();
}

}  // namespace qf
