// The walk behind a snapshot on the Mac: reads a window's accessibility hierarchy element by
// element (role and subrole first, then the rest in one round trip, the children of a huge
// container in ranges, web content that is still being built) and leaves what becomes of each
// node to the snapshot's rules (platform/snapshot_rules.h). Internal to the snapshot; separate
// so its reading can be read alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/macos_ax/snapshot.h"
#include "platform/snapshot_rules.h"
#include "protocol/a11y_tree.h"

namespace qf {

// How long a walk waits, in all, for web content an application builds after its switches
// were just turned on, and how often it looks again.
inline constexpr uint64_t kWebContentWaitMs = 1000;
inline constexpr uint64_t kWebContentPollMs = 50;

struct SnapshotWalk : SnapshotWalkState {
  SnapshotWalk(double origin_x, double origin_y, const SnapshotLimits& limits);

  double origin_x = 0;
  double origin_y = 0;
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
