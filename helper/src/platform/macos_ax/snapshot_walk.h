// The walk behind a snapshot: one pass over a window's accessibility hierarchy that numbers
// nodes in pre-order, folds untitled single-child wrappers into their child, turns plain texts
// into the title of the next untitled node, drops empty layout, hides sensitive elements and
// stops at its budgets. Internal to the snapshot; separate so its rules can be read alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/a11y_tree.h"
#include "platform/macos_ax/snapshot.h"

namespace qf {

inline constexpr uint32_t kDefaultMaxNodes = 1500;
inline constexpr uint32_t kMaxNodesCap = 4000;
inline constexpr uint32_t kDefaultMaxDepth = 25;
inline constexpr uint32_t kMaxDepthCap = 48;
inline constexpr uint64_t kSizeEstimateBudget = 0x1FFFFF;
inline constexpr uint32_t kHierarchyDepthLimit = 96;
// How long a walk waits, in all, for web content an application builds after its switches
// were just turned on, and how often it looks again.
inline constexpr uint64_t kWebContentWaitMs = 1000;
inline constexpr uint64_t kWebContentPollMs = 50;

struct SnapshotWalk {
  SnapshotWalk(double origin_x, double origin_y, const SnapshotLimits& limits);

  bool budget_exhausted() const;

  std::vector<NodeLocator> locators;
  std::vector<std::string> pending_texts;  // texts of dropped text elements
  double origin_x = 0;
  double origin_y = 0;
  uint64_t size_estimate = 0;  // rough upper bound of the serialized size
  uint32_t max_nodes = kDefaultMaxNodes;
  uint32_t max_depth = kDefaultMaxDepth;
  uint32_t numbered = 0;  // numbers handed out
  uint32_t folded = 0;    // numbered wrappers replaced by their child
  bool include_static = true;
  bool truncated = false;
  bool out_of_time = false;  // the request's time ran out, or the application stopped answering
  // The switches were turned on just before the walk: an empty web area may still be filling.
  bool web_content_pending = false;
  uint64_t web_content_wait_left_ms = kWebContentWaitMs;
  // The names of the two reads of every element, made once for the walk.
  AttributeNames identity_names;
  AttributeNames node_names;         // AXChildren included
  AttributeNames closed_node_names;  // for roles whose children are never read
  AttributeNames quick_node_names;   // without AXValue and AXChildren, which may be slow
};

// The node of `element`, or nothing when it is dropped or a budget ran out. The root (depth 0)
// is never dropped. `path` holds the child indexes from the window element down to `element`.
std::optional<A11yNode> build_node(SnapshotWalk& walk, AXUIElementRef element, uint32_t depth,
                                   uint32_t visible_depth, std::vector<uint32_t>& path);

}  // namespace qf
