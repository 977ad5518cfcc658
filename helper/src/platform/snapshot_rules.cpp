#include "platform/snapshot_rules.h"

#include <algorithm>
#include <array>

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
constexpr std::array<std::string_view, 2> kClosedRoles = {"AXMenuBar", "AXDockItem"};
// Actions every element may offer without being something to operate.
constexpr std::array<std::string_view, 2> kPassiveActions = {"AXScrollToVisible",
                                                             "AXShowMenu"};

uint32_t limit_or_default(std::optional<uint32_t> requested, uint32_t fallback, uint32_t cap) {
  if (!requested || *requested == 0) return fallback;
  return std::min(*requested, cap);
}

std::size_t length_of(const std::optional<std::string>& text) { return text ? text->size() : 0; }

bool has_text(const A11yNode& node) { return node.title || node.value || node.description; }

// Takes the texts of dropped text elements as the title of an untitled node; a titled node
// (or any node when static texts are shown as nodes) discards them.
void take_pending_texts(SnapshotWalkState& walk, A11yNode& node) {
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

}  // namespace

SnapshotWalkState::SnapshotWalkState(const SnapshotLimits& limits)
    : max_nodes(limit_or_default(limits.max_nodes, kDefaultMaxNodes, kMaxNodesCap)),
      max_depth(limit_or_default(limits.max_depth, kDefaultMaxDepth, kMaxDepthCap)),
      include_static(limits.include_static) {}

bool SnapshotWalkState::budget_exhausted() const {
  return numbered - folded >= max_nodes || size_estimate > kSizeEstimateBudget || out_of_time;
}

uint32_t SnapshotWalkState::room() const {
  const uint32_t used = numbered - folded;
  return max_nodes > used ? max_nodes - used : 0;
}

bool is_closed_role(std::string_view role) { return one_of(role, kClosedRoles); }

std::optional<std::string> shown_text(std::string_view text, bool& text_cut) {
  if (text.empty()) return std::nullopt;
  CutText cut = cut_text(text);
  text_cut = text_cut || cut.cut;
  return std::move(cut.text);
}

A11yNode sensitive_node(SnapshotWalkState& walk, const std::string& role,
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

void number_node(SnapshotWalkState& walk, A11yNode& node) {
  walk.size_estimate += 512 + 6 * (length_of(node.title) + length_of(node.description) +
                                   length_of(node.value) + length_of(node.placeholder));
  node.ref = walk.numbered++;
}

NodeShape shape_node(A11yNode& node, bool focused, uint32_t depth, uint32_t visible_depth) {
  NodeShape shape;
  // The window itself is always a node, however little it holds: a tree needs its root.
  shape.root = depth == 0;
  shape.depth = depth;
  shape.visible_depth = visible_depth;
  shape.text_role = one_of(node.role, kTextRoles);
  node.focused = focused;
  const bool acts = std::any_of(node.actions.begin(), node.actions.end(),
                                [](const std::string& action) {
                                  return !one_of(action, kPassiveActions);
                                });
  if (acts || focused) {
    shape.operable = true;
  } else if (one_of(node.role, kOperableRoles)) {
    shape.operable = true;
  } else {
    shape.wrapper_candidate = !has_text(node) && one_of(node.role, kWrapperRoles);
  }
  return shape;
}

void expect_children(SnapshotWalkState& walk, NodeShape& shape, std::size_t count) {
  shape.had_children = count > 0;
  shape.wrapper = shape.wrapper_candidate && count == 1;
  if (shape.wrapper) walk.folded += 1;
}

NodeFate node_fate(SnapshotWalkState& walk, A11yNode& node, NodeShape& shape) {
  // Plain text: its words wait for the next untitled node instead of becoming a node.
  if (!shape.root && shape.text_role && !walk.include_static && node.children.empty() &&
      !shape.operable) {
    walk.numbered -= 1;
    if (node.value) {
      walk.pending_texts.push_back(*node.value);
    } else if (node.title) {
      walk.pending_texts.push_back(*node.title);
    } else if (node.description) {
      walk.pending_texts.push_back(*node.description);
    }
    return NodeFate::dropped;
  }
  // A container speaks through what it contains, not through texts of its own.
  if (shape.had_children) {
    node.title.reset();
    node.value.reset();
    node.description.reset();
    node.placeholder.reset();
  }
  take_pending_texts(walk, node);
  const bool shows_text = has_text(node);
  if (shape.wrapper && node.children.empty()) {
    shape.wrapper = false;
    walk.folded -= 1;
  }

  // Nothing to read, nothing to operate, nothing inside: not worth a node.
  const bool empty = !shape.root && node.children.empty() && !node.truncated;
  const bool drop = empty && ((!shape.operable && (one_of(node.role, kLayoutRoles) ||
                                                   (!shape.text_role && !shows_text))) ||
                              (!shows_text && node.subrole == "AXEmptyGroup"));
  if (drop) {
    walk.numbered -= 1;
    return NodeFate::dropped;
  }

  if (shape.wrapper && node.children.size() == 1) {
    // The child stands in for the wrapper; the wrapper's number stays used, so refs may have
    // gaps, and the wrapper gets no locator.
    if (!shows_text && !node.truncated) return NodeFate::child_stands_in;
    walk.folded -= 1;
  }
  return NodeFate::kept;
}

void add_locator(SnapshotWalkState& walk, const A11yNode& node,
                 const std::vector<uint32_t>& path, std::optional<std::string> own_title,
                 std::optional<std::string> own_description) {
  walk.locators.push_back(NodeLocator{path, node.role, node.subrole, std::move(own_title),
                                      std::move(own_description), node.ref});
}

}  // namespace qf
