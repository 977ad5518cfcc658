// The rules of a snapshot's walk that every platform shares, over the tree's own records: the
// budgets, the pre-order numbering with folded wrappers, plain texts turned into the title of
// the next untitled node, empty layout dropped, sensitive elements shown as what they are and
// nothing of what they hold. Roles are the accessibility vocabulary the tree speaks on every
// platform. A platform's walk reads its elements into an A11yNode and leaves what becomes of
// the node to these rules; reading the elements is all that stays the platform's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/a11y_tree.h"

namespace qf {

inline constexpr uint32_t kDefaultMaxNodes = 1500;
inline constexpr uint32_t kMaxNodesCap = 4000;
inline constexpr uint32_t kDefaultMaxDepth = 25;
inline constexpr uint32_t kMaxDepthCap = 48;
inline constexpr uint64_t kSizeEstimateBudget = 0x1FFFFF;
inline constexpr uint32_t kHierarchyDepthLimit = 96;

// What one walk keeps from node to node: its budgets and what it has spent of them, the
// locators of the nodes kept, and the texts waiting for a node to take them.
struct SnapshotWalkState {
  explicit SnapshotWalkState(const SnapshotLimits& limits);

  bool budget_exhausted() const;
  // Nodes the node budget can still take.
  uint32_t room() const;

  std::vector<NodeLocator> locators;
  std::vector<std::string> pending_texts;  // texts of dropped text elements
  uint64_t size_estimate = 0;              // rough upper bound of the serialized size
  uint32_t max_nodes = kDefaultMaxNodes;
  uint32_t max_depth = kDefaultMaxDepth;
  uint32_t numbered = 0;  // numbers handed out
  uint32_t folded = 0;    // numbered wrappers replaced by their child
  bool include_static = true;
  bool truncated = false;
  bool out_of_time = false;  // the request's time ran out, or the application stopped answering
};

// Roles whose children are never read: menus are listed separately, Dock items are opaque.
bool is_closed_role(std::string_view role);

// An element's text as the tree shows it: empty counts as absent, a long text is cut (and
// `text_cut` says so).
std::optional<std::string> shown_text(std::string_view text, bool& text_cut);

// Sensitive elements show what they are and nothing of what they hold: numbered, disabled,
// truncated, with a locator that keeps no text.
A11yNode sensitive_node(SnapshotWalkState& walk, const std::string& role,
                        const std::optional<std::string>& subrole,
                        const std::vector<uint32_t>& path);

// Numbers a node whose texts are read, and counts them towards the size estimate.
void number_node(SnapshotWalkState& walk, A11yNode& node);

// What the walk makes of a numbered node, from its role, actions and own texts, and where it
// stands: `depth` levels below the window, `visible_depth` of them levels of the tree.
struct NodeShape {
  bool root = false;
  bool text_role = false;  // text to read rather than a control
  bool operable = false;
  bool wrapper_candidate = false;  // may give way to an only child
  bool wrapper = false;            // is giving way: it has exactly one child
  bool had_children = false;
  uint32_t depth = 0;
  uint32_t visible_depth = 0;
};
// Also sets the node's focus: a focused element is one to operate.
NodeShape shape_node(A11yNode& node, bool focused, uint32_t depth, uint32_t visible_depth);
// Once the element's children are known (how many): a wrapper with one child folds, for now.
void expect_children(SnapshotWalkState& walk, NodeShape& shape, std::size_t count);

// Builds the node's `count` children in order with `build_child(index, depth,
// visible_depth)`, which gives the child's node or nothing when it is dropped or a budget ran
// out; `path` holds the child's index while it is built. Past the depth limits, or once a
// budget is spent, the node and the walk are marked cut.
template <typename BuildChild>
void add_children(SnapshotWalkState& walk, A11yNode& node, const NodeShape& shape,
                  std::size_t count, std::vector<uint32_t>& path, BuildChild&& build_child) {
  if (count == 0) return;
  const uint32_t step = shape.wrapper ? 0 : 1;
  if (shape.visible_depth + step >= walk.max_depth || shape.depth + 1 >= kHierarchyDepthLimit) {
    walk.truncated = true;
    node.truncated = true;
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    path.push_back(static_cast<uint32_t>(i));
    std::optional<A11yNode> child = build_child(i, shape.depth + 1, shape.visible_depth + step);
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

// What becomes of a node once its children are in.
enum class NodeFate {
  kept,             // the node stays
  dropped,          // not worth a node (its number is given back)
  child_stands_in,  // a folded wrapper: its only child takes its place
};
NodeFate node_fate(SnapshotWalkState& walk, A11yNode& node, NodeShape& shape);

// The node as the walk gives it on: nothing when it is dropped, its only child for a folded
// wrapper, else the node itself once `finish(node)` has added what only the platform knows
// (bounds, locator, states).
template <typename Finish>
std::optional<A11yNode> settle_node(SnapshotWalkState& walk, A11yNode& node, NodeShape& shape,
                                    Finish&& finish) {
  switch (node_fate(walk, node, shape)) {
    case NodeFate::dropped:
      return std::nullopt;
    case NodeFate::child_stands_in:
      return std::move(node.children.front());
    case NodeFate::kept:
      break;
  }
  finish(node);
  return std::move(node);
}

// The locator of a kept node, with the element's own texts whatever the node ends up showing.
void add_locator(SnapshotWalkState& walk, const A11yNode& node,
                 const std::vector<uint32_t>& path, std::optional<std::string> own_title,
                 std::optional<std::string> own_description);

}  // namespace qf
