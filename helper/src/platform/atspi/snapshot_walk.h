// The walk behind a snapshot on AT-SPI: reads an application's cached tree node by node (what
// is not showing is pruned, only a kept node's extents are asked) and leaves what becomes of
// each node to the snapshot's rules (platform/snapshot_rules.h). Internal to the snapshot;
// separate so its reading can be read alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/atspi/app_tree.h"
#include "platform/atspi/frame_match.h"
#include "platform/snapshot_rules.h"
#include "protocol/a11y_tree.h"

namespace qf::atspi {

struct SnapshotWalk : SnapshotWalkState {
  SnapshotWalk(AppTree& tree, const BoundsMapping& mapping, const RootRect& window,
               const SnapshotLimits& limits);

  AppTree& tree;
  BoundsMapping mapping;
  RootRect window;  // the frame in root pixels: node bounds are relative to its corner
  // Toolkits that mark what is on screen as showing get everything else pruned; some (GTK 4)
  // leave the state out, and then only what is not even visible is pruned.
  bool prune_by_showing = true;
  // Kept nodes whose bounds are read once the walk is done, all at once: ref and path.
  std::vector<std::pair<uint32_t, std::string>> placed;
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
