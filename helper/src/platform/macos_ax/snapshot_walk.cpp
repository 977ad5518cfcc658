#include "platform/macos_ax/snapshot_walk.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "platform/clock.h"

namespace qf {
namespace {

// What the walk reads of an element that is not sensitive, in one round trip. AXChildren
// comes last so that closed roles can leave it out, and AXValue before it so that the quick
// attributes can be read without the two that may be slow.
enum NodeAttribute : std::size_t {
  kTitle, kDescription, kPlaceholder, kFocused, kFrame, kPosition, kSize, kEnabled, kSelected,
  kValue, kChildren
};
constexpr std::array<std::string_view, 11> kNodeAttributes = {
    "AXTitle",  "AXDescription", "AXPlaceholderValue", "AXFocused", "AXFrame", "AXPosition",
    "AXSize",   "AXEnabled",     "AXSelected",         "AXValue",   "AXChildren"};
// How many children of a large container one range read asks for, at most and at least.
constexpr std::size_t kChildRange = 256;
constexpr std::size_t kSmallestChildRange = 16;

// An attribute's text as the tree shows it.
std::optional<std::string> node_text(const AttributeValues& values, NodeAttribute attribute,
                                     bool& text_cut) {
  const std::optional<std::string> text = values.text(attribute);
  return text ? shown_text(*text, text_cut) : std::nullopt;
}

// An application builds its web content asynchronously once its switches are turned on: a web
// area still empty right after that is read again until it has children, while the walk's
// wait allowance and the request's time last. Empty: the content never came.
std::vector<AXElement> wait_for_web_content(SnapshotWalk& walk, AXUIElementRef web_area) {
  while (walk.web_content_wait_left_ms >= kWebContentPollMs && may_walk_on(web_area)) {
    pause_ms(kWebContentPollMs);
    walk.web_content_wait_left_ms -= kWebContentPollMs;
    std::vector<AXElement> children = read_elements(web_area, "AXChildren");
    if (!children.empty()) return children;
  }
  return {};
}

// The children of a container too large to answer them all within the messaging timeout:
// as many as the node budget can still take, read in ranges while time is left. A range that
// times out is asked again at half the size: the application answered the count just before,
// so it is slow to build the answer, not hung.
std::vector<AXElement> children_in_ranges(const SnapshotWalk& walk, AXUIElementRef element) {
  std::vector<AXElement> children;
  const std::optional<std::size_t> count = attribute_count(element, "AXChildren");
  if (!count) return children;
  const std::size_t wanted = std::min<std::size_t>(*count, walk.room());
  std::size_t range = kChildRange;
  while (children.size() < wanted && may_walk_on(element)) {
    AXError answer = kAXErrorSuccess;
    std::optional<std::vector<AXElement>> read = read_element_range(
        element, "AXChildren", children.size(), std::min(range, wanted - children.size()), answer);
    if (read && !read->empty()) {
      for (AXElement& child : *read) children.push_back(std::move(child));
      continue;
    }
    if (answer != kAXErrorCannotComplete || range / 2 < kSmallestChildRange) break;
    forgive_timeout(element);
    range /= 2;
  }
  return children;
}

}  // namespace

SnapshotWalk::SnapshotWalk(double x, double y, const SnapshotLimits& limits)
    : SnapshotWalkState(limits),
      origin_x(x),
      origin_y(y),
      identity_names(role_and_subrole_names()),
      node_names(kNodeAttributes),
      closed_node_names(std::span(kNodeAttributes).first(kChildren)),
      quick_node_names(std::span(kNodeAttributes).first(kValue)) {}

// The request's time is nearly up, or the application stopped answering: the walk ends as
// when a budget runs out, and an element read only in part is left out.
bool stop_for_time(SnapshotWalk& walk, AXUIElementRef element) {
  if (may_walk_on(element)) return false;
  walk.out_of_time = true;
  walk.truncated = true;
  return true;
}

std::optional<A11yNode> build_node(SnapshotWalk& walk, AXUIElementRef element, uint32_t depth,
                                   uint32_t visible_depth, std::vector<uint32_t>& path) {
  if (walk.budget_exhausted() || stop_for_time(walk, element)) {
    walk.truncated = true;
    return std::nullopt;
  }
  A11yNode node;
  const RoleAndSubrole identity = read_role_and_subrole(element, walk.identity_names);
  if (stop_for_time(walk, element)) return std::nullopt;
  node.role = identity.role;
  node.subrole = identity.subrole;
  if (identity.sensitive()) return sensitive_node(walk, node.role, node.subrole, path);

  // Only now that the element is known not to be sensitive is anything else read.
  const bool closed = is_closed_role(node.role);
  AttributeValues values =
      read_attributes(element, closed ? walk.closed_node_names : walk.node_names);
  // One slow attribute fails the whole batch at the timeout, most often the children of a
  // huge table or outline. The quick attributes are read again on their own, once; the
  // children then come in ranges, and the node says it may be incomplete. An application
  // that answers that is slow, not hung.
  const bool read_apart = values.timed_out();
  if (read_apart) {
    values = read_attributes(element, walk.quick_node_names);
    if (values.answered()) forgive_timeout(element);
    node.truncated = true;
    walk.truncated = true;
  }
  node.actions = action_names(element);
  if (stop_for_time(walk, element)) return std::nullopt;

  node.title = node_text(values, kTitle, node.text_cut);
  node.description = node_text(values, kDescription, node.text_cut);
  node.value = node_text(values, kValue, node.text_cut);
  node.placeholder = node_text(values, kPlaceholder, node.text_cut);
  // The locator keeps the element's own texts, whatever the node ends up showing.
  const std::optional<std::string> own_title = node.title;
  const std::optional<std::string> own_description = node.description;
  number_node(walk, node);
  NodeShape shape = shape_node(node, values.truth(kFocused), depth, visible_depth);

  std::vector<AXElement> children;
  if (!closed) {
    children = read_apart ? children_in_ranges(walk, element) : elements_of(values[kChildren]);
  }
  if (children.empty() && walk.web_content_pending && node.role == "AXWebArea") {
    children = wait_for_web_content(walk, element);
    if (children.empty()) {
      walk.truncated = true;
      node.truncated = true;
    }
  }
  expect_children(walk, shape, children.size());

  if (const std::optional<Frame> frame =
          frame_of(values[kFrame], values[kPosition], values[kSize])) {
    node.bounds = std::array<int32_t, 4>{
        round_to_int32(frame->x - walk.origin_x), round_to_int32(frame->y - walk.origin_y),
        round_to_int32(frame->width), round_to_int32(frame->height)};
  }

  add_children(walk, node, shape, children.size(), path,
               [&](std::size_t i, uint32_t child_depth, uint32_t child_visible_depth) {
                 return build_node(walk, children[i].get(), child_depth, child_visible_depth,
                                   path);
               });
  children.clear();  // nothing below asks anything of the children again

  return settle_node(walk, node, shape, [&](A11yNode& kept) {
    add_locator(walk, kept, path, own_title, own_description);
    kept.disabled = values.supports(kEnabled) && !values.truth(kEnabled);
    kept.selected = values.truth(kSelected);
  });
}

}  // namespace qf
