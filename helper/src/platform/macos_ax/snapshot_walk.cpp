#include "platform/macos_ax/snapshot_walk.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "platform/clock.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

template <std::size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// Roles whose elements are text to read rather than controls.
constexpr std::array<std::string_view, 3> kTextRoles = {"AXStaticText", "AXImage", "AXHeading"};
// Roles a user operates even when they declare no action.
constexpr std::array<std::string_view, 16> kOperableRoles = {
    "AXTab",        "AXRow",         "AXLink",       "AXCell",        "AXSlider",
    "AXButton",     "AXSwitch",      "AXTextArea",   "AXComboBox",    "AXCheckBox",
    "AXMenuItem",   "AXTextField",   "AXMenuButton", "AXRadioButton", "AXIncrementor",
    "AXPopUpButton"};
// Roles that may be replaced by their only child.
constexpr std::array<std::string_view, 3> kWrapperRoles = {"AXGroup", "AXUnknown",
                                                           "AXGenericElement"};
// Roles dropped when nothing is kept inside them.
constexpr std::array<std::string_view, 7> kLayoutRoles = {
    "AXGroup",      "AXUnknown",    "AXGenericElement", "AXSplitGroup",
    "AXScrollArea", "AXLayoutArea", "AXLayoutItem"};
// Roles whose children are never read: menus are listed separately, Dock items are opaque.
constexpr std::array<std::string_view, 2> kClosedRoles = {"AXMenuBar", "AXDockItem"};
// Actions every element may offer without being something to operate.
constexpr std::array<std::string_view, 2> kPassiveActions = {"AXScrollToVisible",
                                                             "AXShowMenu"};

uint32_t limit_or_default(std::optional<uint32_t> requested, uint32_t fallback, uint32_t cap) {
  if (!requested || *requested == 0) return fallback;
  return std::min(*requested, cap);
}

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

// An attribute's text as the tree shows it: empty counts as absent, long texts are cut.
std::optional<std::string> node_text(const AttributeValues& values, NodeAttribute attribute,
                                     bool& text_cut) {
  std::optional<std::string> text = values.text(attribute);
  if (!text || text->empty()) return std::nullopt;
  CutText cut = cut_text(*text);
  text_cut = text_cut || cut.cut;
  return std::move(cut.text);
}

std::size_t length_of(const std::optional<std::string>& text) { return text ? text->size() : 0; }

// Sensitive elements show what they are and nothing of what they hold.
A11yNode sensitive_node(SnapshotWalk& walk, const std::string& role,
                        const std::optional<std::string>& subrole,
                        const std::vector<uint32_t>& path) {
  A11yNode node;
  node.ref = walk.numbered++;
  node.role = role;
  node.subrole = subrole;
  node.disabled = true;
  node.truncated = true;
  walk.locators.push_back(NodeLocator{path, role, subrole, std::nullopt, std::nullopt, node.ref});
  return node;
}

struct Classification {
  bool operable = false;
  bool focused = false;
  bool wrapper_candidate = false;
};

Classification classify(const A11yNode& node, bool focused, bool has_text) {
  Classification result;
  const bool acts = std::any_of(node.actions.begin(), node.actions.end(),
                                [](const std::string& action) {
                                  return !one_of(action, kPassiveActions);
                                });
  if (acts || focused) {
    result.operable = true;
    result.focused = focused;
  } else if (one_of(node.role, kOperableRoles)) {
    result.operable = true;
  } else {
    result.wrapper_candidate = !has_text && one_of(node.role, kWrapperRoles);
  }
  return result;
}

// Takes the texts of dropped text elements as the title of an untitled node; a titled node
// (or any node when static texts are shown as nodes) discards them.
void take_pending_texts(SnapshotWalk& walk, A11yNode& node) {
  if (!node.title && !walk.include_static) {
    std::string joined;
    for (const std::string& text : walk.pending_texts) {
      if (text.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += text;
    }
    if (!joined.empty()) {
      CutText cut = cut_text(joined);
      node.text_cut = node.text_cut || cut.cut;
      node.title = std::move(cut.text);
    }
  }
  walk.pending_texts.clear();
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
  const uint32_t used = walk.numbered - walk.folded;
  const std::size_t room = walk.max_nodes > used ? walk.max_nodes - used : 0;
  const std::size_t wanted = std::min(*count, room);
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
    : origin_x(x),
      origin_y(y),
      max_nodes(limit_or_default(limits.max_nodes, kDefaultMaxNodes, kMaxNodesCap)),
      max_depth(limit_or_default(limits.max_depth, kDefaultMaxDepth, kMaxDepthCap)),
      include_static(limits.include_static),
      identity_names(role_and_subrole_names()),
      node_names(kNodeAttributes),
      closed_node_names(std::span(kNodeAttributes).first(kChildren)),
      quick_node_names(std::span(kNodeAttributes).first(kValue)) {}

bool SnapshotWalk::budget_exhausted() const {
  return numbered - folded >= max_nodes || size_estimate > kSizeEstimateBudget || out_of_time;
}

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
  const bool closed = one_of(node.role, kClosedRoles);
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
  walk.size_estimate += 512 + 6 * (length_of(node.title) + length_of(node.description) +
                                   length_of(node.value) + length_of(node.placeholder));
  node.ref = walk.numbered++;

  bool has_text = node.title || node.value || node.description;
  const bool is_text_role = one_of(node.role, kTextRoles);
  const Classification kind = classify(node, values.truth(kFocused), has_text);
  node.focused = kind.focused;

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
  bool wrapper = kind.wrapper_candidate && children.size() == 1;
  if (wrapper) walk.folded += 1;

  if (const std::optional<Frame> frame =
          frame_of(values[kFrame], values[kPosition], values[kSize])) {
    node.bounds = std::array<int32_t, 4>{
        round_to_int32(frame->x - walk.origin_x), round_to_int32(frame->y - walk.origin_y),
        round_to_int32(frame->width), round_to_int32(frame->height)};
  }

  if (!children.empty()) {
    const uint32_t step = wrapper ? 0 : 1;
    if (visible_depth + step >= walk.max_depth || depth + 1 >= kHierarchyDepthLimit) {
      walk.truncated = true;
      node.truncated = true;
    } else {
      for (std::size_t i = 0; i < children.size(); ++i) {
        path.push_back(static_cast<uint32_t>(i));
        std::optional<A11yNode> child =
            build_node(walk, children[i].get(), depth + 1, visible_depth + step, path);
        path.pop_back();
        if (child) {
          node.children.push_back(std::move(*child));
        } else if (walk.budget_exhausted()) {
          // Whatever follows is cut, even when the child that spent the budget was dropped.
          walk.truncated = true;
          node.truncated = true;
          break;
        }
      }
    }
  }
  const bool had_children = !children.empty();
  children.clear();  // nothing below asks anything of the children again

  // The window itself is always a node, however little it holds: a tree needs its root.
  const bool root = depth == 0;
  // Plain text: its words wait for the next untitled node instead of becoming a node.
  if (!root && is_text_role && !walk.include_static && node.children.empty() && !kind.operable) {
    walk.numbered -= 1;
    if (node.value) {
      walk.pending_texts.push_back(*node.value);
    } else if (node.title) {
      walk.pending_texts.push_back(*node.title);
    } else if (node.description) {
      walk.pending_texts.push_back(*node.description);
    }
    return std::nullopt;
  }
  // A container speaks through what it contains, not through texts of its own.
  if (had_children) {
    node.title.reset();
    node.value.reset();
    node.description.reset();
    node.placeholder.reset();
  }
  take_pending_texts(walk, node);
  has_text = node.title || node.value || node.description;
  if (wrapper && node.children.empty()) {
    wrapper = false;
    walk.folded -= 1;
  }

  // Nothing to read, nothing to operate, nothing inside: not worth a node.
  const bool empty = !root && node.children.empty() && !node.truncated;
  const bool drop = empty && ((!kind.operable && (one_of(node.role, kLayoutRoles) ||
                                                  (!is_text_role && !has_text))) ||
                              (!has_text && node.subrole == "AXEmptyGroup"));
  if (drop) {
    walk.numbered -= 1;
    return std::nullopt;
  }

  if (wrapper && node.children.size() == 1) {
    if (!has_text && !node.truncated) {
      // The child stands in for the wrapper; the wrapper's number stays used, so refs may
      // have gaps, and the wrapper gets no locator.
      return std::move(node.children.front());
    }
    walk.folded -= 1;
  }

  walk.locators.push_back(
      NodeLocator{path, node.role, node.subrole, own_title, own_description, node.ref});
  node.disabled = values.supports(kEnabled) && !values.truth(kEnabled);
  node.selected = values.truth(kSelected);
  return node;
}

}  // namespace qf
