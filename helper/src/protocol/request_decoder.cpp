/*
 * Turns one request line into a Request. The line is parsed strictly into a JsonValue tree, its
 * single "op" string selects an entry in kOps, and that entry's decode_as reads the object through
 * Members. Members claims members by name: each is required, optional (null means absent) or
 * defaulted (absent keeps the default). The record fails if a name repeats, a type or range is
 * wrong, or any member is left unclaimed. Per-type read overloads do the value checks, and any
 * failure makes the whole line decode to nothing.
 */
#include "protocol/request_decoder.h"

#include <algorithm>
#include <concepts>
#include <limits>
#include <utility>

#include "protocol/json_tree.h"

namespace qf {
namespace {

using Kind = JsonValue::Kind;

// Arrays and objects nest at most this deep; the request object is level 1.
constexpr std::size_t kMaxDepth = 127;

// ---------------------------------------------------------------- values

// One reader per member type; records and tagged records read through Members below.
bool read(const JsonValue& v, ImageDimensions& out);
bool read(const JsonValue& v, DisplayGeometry& out);
bool read(const JsonValue& v, Action& out);
bool read(const JsonValue& v, A11yAction& out);

template <typename T>
  requires std::unsigned_integral<T> && (!std::same_as<T, bool>)
bool read(const JsonValue& v, T& out) {
  // The range check refuses values that do not fit T; for example, uint32_t refuses 4294967296.
  // Floating values such as 1.0 never pass.
  if (v.is(Kind::unsigned_integer) && v.unsigned_integer <= std::numeric_limits<T>::max()) {
    out = static_cast<T>(v.unsigned_integer);
    return true;
  }
  // The tree stores "-0" as a negative integer with value 0; it is the only negative spelling
  // accepted for an unsigned field.
  if (v.is(Kind::negative_integer) && v.negative_integer == 0) {  // "-0"
    out = 0;
    return true;
  }
  return false;
}

template <typename T>
  requires std::signed_integral<T>
bool read(const JsonValue& v, T& out) {
  // For int16_t this accepts -32768..32767; 40000 and -40000 both fail, and non-integer numbers
  // are refused.
  if (v.is(Kind::unsigned_integer) &&
      v.unsigned_integer <= static_cast<uint64_t>(std::numeric_limits<T>::max())) {
    out = static_cast<T>(v.unsigned_integer);
    return true;
  }
  if (v.is(Kind::negative_integer) && v.negative_integer >= std::numeric_limits<T>::min() &&
      v.negative_integer <= std::numeric_limits<T>::max()) {
    out = static_cast<T>(v.negative_integer);
    return true;
  }
  return false;
}

// "x" and "y": any JSON number.
bool read(const JsonValue& v, double& out) {
  // Integers are converted to double, so ones beyond 2^53 lose precision. Integers too large for
  // 64 bits already arrive as floating.
  switch (v.kind) {
    case Kind::floating: out = v.floating; return true;
    case Kind::unsigned_integer: out = static_cast<double>(v.unsigned_integer); return true;
    case Kind::negative_integer: out = static_cast<double>(v.negative_integer); return true;
    default: return false;
  }
}

bool read(const JsonValue& v, bool& out) {
  if (!v.is(Kind::boolean)) return false;
  out = v.boolean;
  return true;
}

bool read(const JsonValue& v, std::string& out) {
  if (!v.is(Kind::string)) return false;
  out = v.string;
  return true;
}

// Names only: the positional and object spellings of these enumerations are refused.
bool read(const JsonValue& v, MouseButton& out) {
  if (!v.is(Kind::string)) return false;
  if (v.string == "left") out = MouseButton::left;
  else if (v.string == "middle") out = MouseButton::middle;
  else if (v.string == "right") out = MouseButton::right;
  else return false;
  return true;
}

bool read(const JsonValue& v, Modifier& out) {
  if (!v.is(Kind::string)) return false;
  if (v.string == "cmd") out = Modifier::cmd;
  else if (v.string == "shift") out = Modifier::shift;
  else if (v.string == "alt") out = Modifier::alt;
  else if (v.string == "ctrl") out = Modifier::ctrl;
  else return false;
  return true;
}

template <typename T>
bool read(const JsonValue& v, std::vector<T>& out) {
  if (!v.is(Kind::array)) return false;
  // The items are read into a temporary, so out is untouched when any element fails. An empty
  // array gives an empty vector.
  std::vector<T> items(v.elements.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!read(v.elements[i], items[i])) return false;
  }
  out = std::move(items);
  return true;
}

template <typename T, std::size_t N>
bool read(const JsonValue& v, std::array<T, N>& out) {
  // The length must be exactly N; a shorter or longer array fails before any element is read.
  if (!v.is(Kind::array) || v.elements.size() != N) return false;
  std::array<T, N> items{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!read(v.elements[i], items[i])) return false;
  }
  out = items;
  return true;
}

// ---------------------------------------------------------------- records

// The one member called `name`, or null when it is missing or repeated.
const JsonValue* unique_member(const JsonValue& object, std::string_view name) {
  const JsonValue* found = nullptr;
  for (const JsonMember& member : object.members) {
    if (member.name != name) continue;
    // A second match returns null, so a repeated name counts as missing.
    if (found != nullptr) return nullptr;
    found = &member.value;
  }
  return found;
}

bool names_unique(const JsonValue& object) {
  std::vector<std::string_view> names;
  names.reserve(object.members.size());
  for (const JsonMember& member : object.members) names.push_back(member.name);
  // The views point into the object's members, which outlive this call. Sorting puts equal names
  // next to each other, so adjacent_find detects any repeat.
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// Reads the members of one record object by name. Every member must be claimed exactly once
// (the tag, "op" or "kind", is claimed by the caller); a missing required member, a wrong type,
// a repeated name or a member left unclaimed fails the record.
class Members {
 public:
  // A repeated name sets ok_ false at once, so finish fails whatever the fill does. The tag is
  // claimed here so it never counts as unclaimed; untagged records pass an empty tag.
  Members(const JsonValue& object, std::string_view tag)
      : object_(object), claimed_(object.members.size(), false), ok_(names_unique(object)) {
    if (!tag.empty()) find(tag);
  }

  template <typename T>
  Members& required(std::string_view name, T& out) {
    // Missing and wrong-typed members both fail the record; calls are chained so one fill lists
    // every member.
    const JsonValue* v = find(name);
    if (v == nullptr || !read(*v, out)) ok_ = false;
    return *this;
  }

  // Null counts as absent.
  template <typename T>
  Members& optional(std::string_view name, std::optional<T>& out) {
    // The member is claimed by find even when it is null, so an explicit null never shows up as
    // unclaimed.
    const JsonValue* v = find(name);
    if (v == nullptr || v->is(Kind::null)) {
      out.reset();
      return *this;
    }
    T value{};
    // A failed read leaves out unchanged and marks the record bad.
    if (read(*v, value)) out = std::move(value);
    else ok_ = false;
    return *this;
  }

  // Absent keeps the caller's default; null is not accepted.
  template <typename T>
  Members& defaulted(std::string_view name, T& out) {
    // Reading straight into out is acceptable because a failed record is discarded whole by
    // read_record.
    const JsonValue* v = find(name);
    if (v != nullptr && !read(*v, out)) ok_ = false;
    return *this;
  }

  bool finish() const {
    // Members never named by the fill stay unclaimed here, so unknown members reject the record.
    return ok_ && std::all_of(claimed_.begin(), claimed_.end(), [](bool c) { return c; });
  }

 private:
  const JsonValue* find(std::string_view name) {
    for (std::size_t i = 0; i < object_.members.size(); ++i) {
      // Only the first match is claimed; repeats were already caught by names_unique.
      if (object_.members[i].name == name) {
        claimed_[i] = true;
        return &object_.members[i].value;
      }
    }
    return nullptr;
  }

  const JsonValue& object_;
  std::vector<bool> claimed_;
  bool ok_;
};

template <typename Record, typename Fill>
bool read_record(const JsonValue& v, Record& out, std::string_view tag, Fill fill) {
  if (!v.is(Kind::object)) return false;
  Members members(v, tag);
  // The record is built fresh and moved out only on success, so out keeps its old value when
  // decoding fails.
  Record record{};
  fill(members, record);
  if (!members.finish()) return false;
  out = std::move(record);
  return true;
}

bool read(const JsonValue& v, ImageDimensions& out) {
  return read_record(v, out, {}, [](Members& m, ImageDimensions& r) {
    m.required("width", r.width).required("height", r.height);
  });
}

bool read(const JsonValue& v, DisplayGeometry& out) {
  return read_record(v, out, {}, [](Members& m, DisplayGeometry& r) {
    m.required("x", r.x).required("y", r.y).required("width", r.width).required("height",
                                                                                r.height);
  });
}

// The "kind" string of a tagged record: exactly one, a string (numeric kinds are refused).
const std::string* kind_of(const JsonValue& v) {
  if (!v.is(Kind::object)) return nullptr;
  const JsonValue* kind = unique_member(v, "kind");
  // A repeated or non-string "kind" makes the whole tagged object invalid.
  if (kind == nullptr || !kind->is(Kind::string)) return nullptr;
  return &kind->string;
}

bool read(const JsonValue& v, Action& out) {
  const std::string* kind = kind_of(v);
  if (kind == nullptr) return false;
  if (*kind == "click") {
    return read_record(v, out, "kind", [](Members& m, Action& r) {
      Click click;
      // Members other than "kind" and "button" leave the click unclaimed and fail it.
      m.required("button", click.button);
      r = click;
    });
  }
  if (*kind == "scroll") {
    return read_record(v, out, "kind", [](Members& m, Action& r) {
      Scroll scroll;
      m.required("delta_x", scroll.delta_x).required("delta_y", scroll.delta_y);
      r = scroll;
    });
  }
  return false;
}

bool read(const JsonValue& v, A11yAction& out) {
  const std::string* kind = kind_of(v);
  if (kind == nullptr) return false;
  // Kinds without members ignore every other member, whatever it holds.
  const auto plain = [&out](auto action) {
    out = action;
    return true;
  };
  if (*kind == "press") return plain(a11y::Press{});
  if (*kind == "focus") return plain(a11y::Focus{});
  if (*kind == "increment") return plain(a11y::Increment{});
  if (*kind == "decrement") return plain(a11y::Decrement{});
  if (*kind == "show_menu") return plain(a11y::ShowMenu{});
  if (*kind == "scroll_to_visible") return plain(a11y::ScrollToVisible{});
  if (*kind == "set_value") {
    return read_record(v, out, "kind", [](Members& m, A11yAction& r) {
      a11y::SetValue set;
      // Here other members do count, so extra members fail a set_value.
      m.required("value", set.value);
      r = std::move(set);
    });
  }
  if (*kind == "scroll") {
    return read_record(v, out, "kind", [](Members& m, A11yAction& r) {
      a11y::Scroll scroll;
      // A bare {"kind":"scroll"} decodes as 0,0; validate_element_action then refuses it through
      // validate_scroll_steps.
      m.defaulted("delta_x", scroll.delta_x).defaulted("delta_y", scroll.delta_y);
      r = scroll;
    });
  }
  return false;
}

// ---------------------------------------------------------------- requests

void fill(Members& m, Hello& r) { m.required("id", r.id).required("protocol", r.protocol); }
// Every op must carry an id that fits 64 bits unsigned.
void fill(Members& m, Open& r) { m.required("id", r.id); }
void fill(Members& m, A11yProbe& r) { m.required("id", r.id); }
void fill(Members& m, CaptureBegin& r) { m.required("id", r.id); }
// Every FrameBind member is required; image and display are read by their own record readers.
void fill(Members& m, FrameBind& r) {
  m.required("id", r.id)
      .required("capture_token", r.capture_token)
      .required("binding_id", r.binding_id)
      .required("image", r.image)
      .required("display", r.display)
      .required("topology_generation", r.topology_generation);
}
// x and y accept any JSON number here; action is read by the Action overload.
void fill(Members& m, Act& r) {
  m.required("id", r.id)
      .required("binding_id", r.binding_id)
      .required("topology_generation", r.topology_generation)
      .required("x", r.x)
      .required("y", r.y)
      .required("action", r.action);
}
void fill(Members& m, Cancel& r) { m.required("id", r.id); }
void fill(Members& m, Pause& r) { m.required("id", r.id); }
void fill(Members& m, Close& r) { m.required("id", r.id); }
// The four snapshot settings may be absent or null.
void fill(Members& m, A11ySnapshot& r) {
  m.required("id", r.id)
      .optional("expect_window_id", r.expect_window_id)
      .optional("max_nodes", r.max_nodes)
      .optional("max_depth", r.max_depth)
      .optional("include_static", r.include_static);
}
void fill(Members& m, A11yAct& r) {
  m.required("id", r.id)
      .required("tree_token", r.tree_token)
      .required("node_ref", r.node_ref)
      .required("action", r.action);
}
void fill(Members& m, A11yKey& r) {
  m.required("id", r.id)
      .required("tree_token", r.tree_token)
      .required("key", r.key)
      .defaulted("modifiers", r.modifiers);
}
void fill(Members& m, A11yType& r) {
  m.required("id", r.id).required("tree_token", r.tree_token).required("text", r.text);
}
void fill(Members& m, A11yMenu& r) {
  m.required("id", r.id).required("tree_token", r.tree_token).required("path", r.path);
}
void fill(Members& m, A11yActivate& r) {
  m.required("id", r.id)
      .optional("window_id", r.window_id)
      .optional("unique", r.unique)
      .optional("pid", r.pid)
      .optional("title", r.title);
}
void fill(Members& m, A11yListWindows& r) {
  m.required("id", r.id)
      .optional("pid", r.pid)
      .optional("title", r.title)
      .optional("include_minimized", r.include_minimized);
}
void fill(Members& m, A11yRead& r) {
  m.required("id", r.id)
      .required("tree_token", r.tree_token)
      .required("node_ref", r.node_ref)
      .optional("max_bytes", r.max_bytes);
}
// The region, when present, goes through the fixed-size array reader and so needs exactly four
// elements.
void fill(Members& m, CaptureWindow& r) {
  m.required("id", r.id)
      .required("tree_token", r.tree_token)
      .optional("region", r.region)
      .optional("max_edge", r.max_edge);
}

template <typename Variant>
std::optional<Request> decode_as(const JsonValue& object) {
  // Default-constructing the alternative gives every defaulted member its starting value before
  // fill runs.
  Variant request{};
  // "op" is passed as the tag, so it is claimed and not left unclaimed.
  if (!read_record(object, request, "op",
                   [](Members& m, Variant& r) { fill(m, r); })) {
    return std::nullopt;
  }
  return Request{std::move(request)};
}

// op is the wire name; decode builds the matching alternative.
struct OpEntry {
  std::string_view op;
  std::optional<Request> (*decode)(const JsonValue&);
};

// The position of each entry must match the alternative's index in Request, because request_op
// indexes this table with request.index().
constexpr OpEntry kOps[] = {
    {"hello", decode_as<Hello>},
    {"open", decode_as<Open>},
    {"a11y_probe", decode_as<A11yProbe>},
    {"capture_begin", decode_as<CaptureBegin>},
    {"frame_bind", decode_as<FrameBind>},
    {"act", decode_as<Act>},
    {"cancel", decode_as<Cancel>},
    {"pause", decode_as<Pause>},
    {"close", decode_as<Close>},
    {"a11y_snapshot", decode_as<A11ySnapshot>},
    {"a11y_act", decode_as<A11yAct>},
    {"a11y_key", decode_as<A11yKey>},
    {"a11y_type", decode_as<A11yType>},
    {"a11y_menu", decode_as<A11yMenu>},
    {"a11y_activate", decode_as<A11yActivate>},
    {"a11y_list_windows", decode_as<A11yListWindows>},
    {"a11y_read", decode_as<A11yRead>},
    {"capture_window", decode_as<CaptureWindow>},
};
// In the order of Request's alternatives: request_op looks the name up by index.
static_assert(std::size(kOps) == std::variant_size_v<Request>);

}  // namespace

std::optional<Request> decode_request(std::string_view line) {
  std::optional<JsonValue> root = parse_json_tree(line, kMaxDepth);
  // Only the object spelling: a positional array is refused.
  if (!root || !root->is(Kind::object)) return std::nullopt;
  const JsonValue* op = unique_member(*root, "op");
  if (op == nullptr || !op->is(Kind::string)) return std::nullopt;
  for (const OpEntry& entry : kOps) {
    // The first entry with that name decides; if its decoder fails, no other entry is tried.
    if (entry.op == op->string) return entry.decode(*root);
  }
  // An unknown op name decodes to nothing.
  return std::nullopt;
}

// The index of the held alternative picks the matching entry in kOps.
std::string_view request_op(const Request& request) { return kOps[request.index()].op; }

}  // namespace qf
