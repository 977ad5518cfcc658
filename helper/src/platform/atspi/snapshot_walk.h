// The walk behind a snapshot: the Mac's walk over an application's cached tree. Internal to
// the snapshot; separate so its rules can be read alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/atspi/app_tree.h"
#include "platform/atspi/frame_match.h"
#include "protocol/a11y_tree.h"

namespace qf::atspi {

struct SnapshotWalk {
  SnapshotWalk(AppTree& tree, const BoundsMapping& mapping, const RootRect& window,
               const SnapshotLimits& limits);
  bool budget_exhausted() const;

  AppTree& tree;
  BoundsMapping mapping;
  RootRect window;  // the frame in root pixels: node bounds are relative to its corner
  // Toolkits that mark what is on screen as showing get everything else pruned; some (GTK 4)
  // leave the state out, and then only what is not even visible is pruned.
  bool prune_by_showing = true;
  std::vector<NodeLocator> locators;
  // Kept nodes whose bounds are read once the walk is done, all at once: ref and path.
  std::vector<std::pair<uint32_t, std::string>> placed;
  std::vector<std::string> pending_texts;
  uint64_t size_estimate = 0;
  uint32_t max_nodes = 0;
  uint32_t max_depth = 0;
  uint32_t numbered = 0;
  uint32_t folded = 0;
  bool include_static = true;
  bool truncated = false;
  bool out_of_time = false;
};

// Before the walk: what build_node will read of each node it may build (action names, the
// value), asked of the application at once rather than one call at a time.
void read_ahead(SnapshotWalk& walk, const std::string& frame);
std::optional<A11yNode> build_node(SnapshotWalk& walk, const std::string& path, uint32_t depth,
                                   uint32_t visible_depth, std::vector<uint32_t>& index_path);
// After the walk: the extents of every kept node, asked at once, as its bounds.
void place_nodes(SnapshotWalk& walk, A11yNode& root);

// The value an element shows: its text for editable and numeric fields, else its Value.
std::optional<std::string> element_value(AppTree& tree, const std::string& path,
                                         const CachedItem& item, const std::string& role);
// Action names in the host's vocabulary: click, press, activate and toggle are "AXPress";
// an element with a Value offers "AXIncrement" and "AXDecrement"; other names are kept.
std::vector<std::string> host_actions(const std::vector<std::string>& names, bool has_value);

}  // namespace qf::atspi
