// The element form of the desktop file. Attributes appear only when given; AXValue,
// AXFocused, AXMinimized and AXFrontmost accept writes when present unless `settable` says
// otherwise; a frame gives AXFrame, AXPosition and AXSize unless `frame_as` narrows it. A
// `null_attributes` name is unsupported and has neither a value nor an error of its own.
#include "standin/element_loader.h"

#include "standin/json_members.h"

namespace standin {
namespace {

using namespace json_members;

// Deeper trees are refused rather than risk the stack on a hostile file.
constexpr int kMaxDepth = 256;

// Picks the AttributeValue alternative from the JSON type, tested in this order: string, boolean,
// floating point, then integer. So 3 becomes an int64 and 3.0 a double. Integers keep the whole
// int64 range.
AttributeValue read_value(const nlohmann::json& value, const std::string& path) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_number_integer()) {
    return read_integer(value, path, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max());
  }
  // Only an object with exactly one member, named attributed, becomes AttributedText.
  // {"attributed": "x", "y": 1} falls through to the refusal.
  if (value.is_object() && value.size() == 1 && value.contains("attributed")) {
    return AttributedText{read_string(value["attributed"], path + ".attributed")};
  }
  // refuse is [[noreturn]] and throws std::invalid_argument, so no value is returned past this
  // point.
  refuse(path, "expected a string, a number, a boolean or {\"attributed\": \"text\"}");
}

// Each entry must be a string, and a refusal names its index, for example "apps[0].actions[2]:
// expected a string".
std::vector<std::string> read_strings(const nlohmann::json& value, const std::string& path) {
  std::vector<std::string> out;
  const auto& array = read_array(value, path);
  for (size_t i = 0; i < array.size(); ++i) out.push_back(read_string(array[i], index_path(path, i)));
  return out;
}

// Every member is optional, and an absent one keeps OnPress's default. raise_window must fit in 32
// unsigned bits, so -1 is refused. finish() refuses any other member.
OnPress read_on_press(const nlohmann::json& value, const std::string& path) {
  Members members(value, path);
  OnPress press;
  if (auto* v = members.take("toggle_mark")) press.toggle_mark = read_bool(*v, members.path_of("toggle_mark"));
  if (auto* v = members.take("remove")) press.remove = read_bool(*v, members.path_of("remove"));
  if (auto* v = members.take("raise_window")) {
    press.raise_window = read_uint32(*v, members.path_of("raise_window"));
  }
  members.finish();
  return press;
}

// frame_as defaults to "frame". Naming it without a frame is refused. Example: frame [10, 20, 300,
// 200] with "position_size" sets AXPosition (10, 20) and AXSize (300, 200) but no AXFrame, while
// "none" sets none of the three.
void read_frame(Members& members, Element& element) {
  const nlohmann::json* frame = members.take("frame");
  const nlohmann::json* frame_as = members.take("frame_as");
  std::string form = "frame";
  if (frame_as != nullptr) {
    form = read_string(*frame_as, members.path_of("frame_as"));
    if (form != "frame" && form != "position_size" && form != "none") {
      refuse(members.path_of("frame_as"), "expected \"frame\", \"position_size\" or \"none\"");
    }
    if (frame == nullptr) refuse(members.path_of("frame_as"), "given without a frame");
  }
  if (frame == nullptr) return;
  const std::string path = members.path_of("frame");
  const auto& array = read_array(*frame, path);
  // Exactly four entries are needed. Each may be an integer or a floating-point number, since
  // read_double accepts both.
  if (array.size() != 4) refuse(path, "expected [x, y, width, height]");
  double v[4];
  for (size_t i = 0; i < 4; ++i) v[i] = read_double(array[i], index_path(path, i));
  const CGRect rect{{v[0], v[1]}, {v[2], v[3]}};
  if (form == "frame") element.attributes["AXFrame"] = rect;
  if (form != "none") {
    element.attributes["AXPosition"] = rect.origin;
    element.attributes["AXSize"] = rect.size;
  }
}

// Builds one element and then, recursively, its children, all with the same pid. Depth is 0 at
// load_element, and the check runs before anything is built, so depth 257 is refused. The order of
// the member groups below matters: checks made later see what earlier groups have already set.
ElementPtr load(const nlohmann::json& description, const std::string& path, int32_t pid, int depth) {
  if (depth > kMaxDepth) refuse(path, "elements nested deeper than 256 levels");
  Members members(description, path);
  auto element = std::make_shared<Element>();
  element->pid = pid;
  auto& attributes = element->attributes;

  // Each named text member fills its AX attribute and must be a string.
  static const std::pair<const char*, const char*> kTexts[] = {
      {"role", "AXRole"},         {"subrole", "AXSubrole"},
      {"title", "AXTitle"},       {"description", "AXDescription"},
      {"placeholder", "AXPlaceholderValue"}};
  for (const auto& [member, attribute] : kTexts) {
    if (auto* v = members.take(member)) attributes[attribute] = read_string(*v, members.path_of(member));
  }
  if (auto* v = members.take("value")) attributes["AXValue"] = read_value(*v, members.path_of("value"));
  static const std::pair<const char*, const char*> kFlags[] = {
      {"enabled", "AXEnabled"},   {"focused", "AXFocused"},     {"selected", "AXSelected"},
      {"minimized", "AXMinimized"}, {"frontmost", "AXFrontmost"}};
  for (const auto& [member, attribute] : kFlags) {
    if (auto* v = members.take(member)) attributes[attribute] = read_bool(*v, members.path_of(member));
  }
  // A JSON null mark stores Unreadable instead of leaving the attribute out, so AXMenuItemMarkChar
  // is present. Any other value must be a string.
  if (auto* v = members.take("mark")) {
    attributes["AXMenuItemMarkChar"] =
        v->is_null() ? AttributeValue{Unreadable{}}
                     : AttributeValue{read_string(*v, members.path_of("mark"))};
  }
  // This runs before the attributes member is read. So AXFrame, AXPosition or AXSize given there
  // as well as a frame is refused as given twice.
  read_frame(members, *element);

  if (auto* v = members.take("attributes")) {
    const std::string at = members.path_of("attributes");
    Members extra(*v, at);
    // Every name is taken from extra only so that extra can build the paths; finish() is not
    // called on it. AXChildren and AXParent are refused because the children member and the parent
    // link supply them.
    for (const auto& [name, value] : v->items()) {
      const std::string where = extra.path_of(name);
      extra.take(name.c_str());
      if (name == "AXChildren" || name == "AXParent") refuse(where, "comes from \"children\"");
      if (attributes.count(name) != 0) refuse(where, "given twice (also by a named member)");
      attributes[name] = read_value(value, where);
    }
  }
  if (auto* v = members.take("actions")) element->actions = read_strings(*v, members.path_of("actions"));
  // A settable list replaces the default entirely, so [] makes nothing writable. Without one, only
  // those of the four names that hold a value become settable. For example, value plus focused
  // gives AXValue and AXFocused.
  if (auto* v = members.take("settable")) {
    for (std::string& name : read_strings(*v, members.path_of("settable"))) element->settable.insert(name);
  } else {
    for (const char* name : {"AXValue", "AXFocused", "AXMinimized", "AXFrontmost"}) {
      if (attributes.count(name) != 0) element->settable.insert(name);
    }
  }
  // Each code must be an int32, and zero (kAXErrorSuccess) is refused. The name does not need to
  // be an attribute of the element. Errors are read before null_attributes so that the check there
  // can see them.
  if (auto* v = members.take("errors")) {
    const std::string at = members.path_of("errors");
    Members codes(*v, at);
    for (const auto& [name, value] : v->items()) {
      codes.take(name.c_str());
      const int32_t code = read_int32(value, codes.path_of(name));
      if (code == kAXErrorSuccess) refuse(codes.path_of(name), "expected a non-zero AX error code");
      element->errors[name] = static_cast<AXError>(code);
    }
  }
  // A name listed here may not also have a value from any earlier member, may not have an error,
  // and may not be AXChildren or AXParent. Refusals name the list rather than an index.
  if (auto* v = members.take("null_attributes")) {
    const std::string at = members.path_of("null_attributes");
    for (std::string& name : read_strings(*v, at)) {
      if (name == "AXChildren" || name == "AXParent") refuse(at, name + " comes from \"children\"");
      if (attributes.count(name) != 0) refuse(at, name + " also has a value");
      if (element->errors.count(name) != 0) refuse(at, name + " also has an error");
      element->null_attributes.insert(std::move(name));
    }
  }
  if (auto* v = members.take("on_press")) element->on_press = read_on_press(*v, members.path_of("on_press"));
  // This is read as an unsigned 64-bit integer, so a negative cost is refused.
  if (auto* v = members.take("children_cost_us")) {
    element->children_cost_us = read_unsigned(*v, members.path_of("children_cost_us"));
  }
  if (auto* v = members.take("press_runs_modal")) {
    element->press_runs_modal = read_bool(*v, members.path_of("press_runs_modal"));
  }
  // Children load in file order at depth + 1 with this element's pid. Each one gets its parent
  // link only after it is fully built, and is kept in children in the same order.
  if (auto* v = members.take("children")) {
    const std::string at = members.path_of("children");
    const auto& array = read_array(*v, at);
    for (size_t i = 0; i < array.size(); ++i) {
      ElementPtr child = load(array[i], index_path(at, i), pid, depth + 1);
      child->parent = element;
      element->children.push_back(std::move(child));
    }
  }
  // This comes last, after every known member has been taken, so a misspelt member such as "titel"
  // is refused with this element's path.
  members.finish();
  return element;
}

}  // namespace

// The walk starts at depth 0, and the caller's path prefixes every refusal.
ElementPtr load_element(const nlohmann::json& description, const std::string& path, int32_t pid) {
  return load(description, path, pid, 0);
}

}  // namespace standin
