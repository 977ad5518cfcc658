// Request: one decoded request line, a tagged variant with one alternative per op, in the
// order of the protocol's op table. Optional members are std::optional so a handler can tell
// an absent member from any value; the decoder has already checked every type, width and
// presence, so no handler repeats those checks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qf {

// The decoder accepts only the names "left", "middle" and "right"; numbers are refused.
enum class MouseButton { left, middle, right };
// Decoded from the strings "cmd", "shift", "alt" and "ctrl" only.
enum class Modifier { cmd, shift, alt, ctrl };

// Read from an object with exactly "width" and "height"; validate_binding later requires each side
// to be 1..65535.
struct ImageDimensions {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const ImageDimensions&) const = default;
};

// The origin is signed as decoded, but validate_display refuses negative values and rectangles
// that are not an exact monitor.
struct DisplayGeometry {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const DisplayGeometry&) const = default;
};

// The pointer action of `act`.
struct Click {
  MouseButton button = MouseButton::left;
  bool operator==(const Click&) const = default;
};
// Both deltas are required by the decoder, each within int16.
struct Scroll {
  int16_t delta_x = 0;
  int16_t delta_y = 0;
  bool operator==(const Scroll&) const = default;
};
using Action = std::variant<Click, Scroll>;

// The element action of `a11y_act`, in the order of its kind table.
namespace a11y {
// Parameterless element actions; the decoder ignores any other members next to their "kind".
struct Press { bool operator==(const Press&) const = default; };
struct Focus { bool operator==(const Focus&) const = default; };
// The value must be a string; validate_element_action limits it to 4096 bytes and refuses control
// bytes other than tab and newline.
struct SetValue {
  std::string value;
  bool operator==(const SetValue&) const = default;
};
struct Increment { bool operator==(const Increment&) const = default; };
struct Decrement { bool operator==(const Decrement&) const = default; };
struct ShowMenu { bool operator==(const ShowMenu&) const = default; };
struct ScrollToVisible { bool operator==(const ScrollToVisible&) const = default; };
// Unlike the pointer Scroll, absent deltas stay 0, and validate_scroll_steps refuses 0,0.
struct Scroll {
  int16_t delta_x = 0;
  int16_t delta_y = 0;
  bool operator==(const Scroll&) const = default;
};
}  // namespace a11y
using A11yAction = std::variant<a11y::Press, a11y::Focus, a11y::SetValue, a11y::Increment,
                                a11y::Decrement, a11y::ShowMenu, a11y::ScrollToVisible,
                                a11y::Scroll>;

// protocol must fit 32 bits unsigned; "-0" decodes as 0.
struct Hello {
  uint64_t id = 0;
  uint32_t protocol = 0;
  bool operator==(const Hello&) const = default;
};
struct Open {
  uint64_t id = 0;
  bool operator==(const Open&) const = default;
};
struct A11yProbe {
  uint64_t id = 0;
  bool operator==(const A11yProbe&) const = default;
};
struct CaptureBegin {
  uint64_t id = 0;
  bool operator==(const CaptureBegin&) const = default;
};
// Every member is required. topology_generation is decoded as 64-bit, but validate_binding caps
// FrameBinding's generation at the largest 32-bit value.
struct FrameBind {
  uint64_t id = 0;
  std::string capture_token;
  std::string binding_id;
  ImageDimensions image;
  DisplayGeometry display;
  uint64_t topology_generation = 0;
  bool operator==(const FrameBind&) const = default;
};
// x and y accept any JSON number, integer or not; action is a tagged object whose "kind" is
// "click" or "scroll".
struct Act {
  uint64_t id = 0;
  std::string binding_id;
  uint64_t topology_generation = 0;
  double x = 0;
  double y = 0;
  Action action;
  bool operator==(const Act&) const = default;
};
struct Cancel {
  uint64_t id = 0;
  bool operator==(const Cancel&) const = default;
};
struct Pause {
  uint64_t id = 0;
  bool operator==(const Pause&) const = default;
};
struct Close {
  uint64_t id = 0;
  bool operator==(const Close&) const = default;
};
// An explicit null decodes the same as an absent member.
struct A11ySnapshot {
  uint64_t id = 0;
  std::optional<std::string> expect_window_id;
  std::optional<uint32_t> max_nodes;
  std::optional<uint32_t> max_depth;
  std::optional<bool> include_static;
  bool operator==(const A11ySnapshot&) const = default;
};
// node_ref must fit 32 bits unsigned.
struct A11yAct {
  uint64_t id = 0;
  std::string tree_token;
  uint32_t node_ref = 0;
  A11yAction action;
  bool operator==(const A11yAct&) const = default;
};
struct A11yKey {
  uint64_t id = 0;
  std::string tree_token;
  std::string key;
  std::vector<Modifier> modifiers;  // absent decodes as empty
  bool operator==(const A11yKey&) const = default;
};
struct A11yType {
  uint64_t id = 0;
  std::string tree_token;
  std::string text;
  bool operator==(const A11yType&) const = default;
};
// Every element of path must be a string; an empty array is accepted here.
struct A11yMenu {
  uint64_t id = 0;
  std::string tree_token;
  std::vector<std::string> path;
  bool operator==(const A11yMenu&) const = default;
};
// All four members are optional, so any combination can reach the handler, including none.
struct A11yActivate {
  uint64_t id = 0;
  std::optional<std::string> window_id;
  std::optional<bool> unique;
  std::optional<uint32_t> pid;
  std::optional<std::string> title;
  bool operator==(const A11yActivate&) const = default;
};
struct A11yListWindows {
  uint64_t id = 0;
  std::optional<uint32_t> pid;
  std::optional<std::string> title;
  std::optional<bool> include_minimized;
  bool operator==(const A11yListWindows&) const = default;
};
struct A11yRead {
  uint64_t id = 0;
  std::string tree_token;
  uint32_t node_ref = 0;
  std::optional<uint32_t> max_bytes;
  bool operator==(const A11yRead&) const = default;
};
// region must be an array of exactly four 32-bit signed integers.
struct CaptureWindow {
  uint64_t id = 0;
  std::string tree_token;
  std::optional<std::array<int32_t, 4>> region;  // decoded and type-checked only
  std::optional<uint32_t> max_edge;              // decoded and type-checked only
  bool operator==(const CaptureWindow&) const = default;
};

using Request = std::variant<Hello, Open, A11yProbe, CaptureBegin, FrameBind, Act, Cancel,
                             Pause, Close, A11ySnapshot, A11yAct, A11yKey, A11yType, A11yMenu,
                             A11yActivate, A11yListWindows, A11yRead, CaptureWindow>;

// The request's "id", whatever its op.
uint64_t request_id(const Request& request);

}  // namespace qf
