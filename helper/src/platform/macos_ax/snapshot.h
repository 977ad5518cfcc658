// Accessibility snapshots of one window: a compact, size-bounded tree of the elements a user
// could read or operate, each numbered by `ref`, with one NodeLocator per node for finding its
// element again. A snapshot never exceeds its node, depth and size budgets, never shows the
// contents of a sensitive element, and releases every reference it obtains.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/macos_ax/access.h"
#include "platform/macos_ax/full_hierarchy.h"
#include "platform/macos_ax/node_locator.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

// A node as sent to the host. Optional texts are absent when empty; flags are written only
// when true, lists only when not empty.
struct A11yNode {
  uint32_t ref = 0;
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<std::string> value;
  std::optional<std::string> description;
  std::optional<std::string> placeholder;
  std::optional<std::array<int32_t, 4>> bounds;  // x, y relative to the window; width, height
  std::vector<std::string> actions;
  bool focused = false;
  bool disabled = false;
  bool selected = false;
  bool truncated = false;
  bool text_cut = false;
  std::vector<A11yNode> children;
};

struct TreeSnapshot {
  WindowKey window;
  std::optional<std::string> app_name;
  std::optional<std::string> window_title;  // absent for a sensitive window
  std::array<int32_t, 4> window_bounds{};   // x, y relative to the desktop origin
  uint32_t node_count = 0;
  bool truncated = false;
  std::vector<std::string> menus;
  A11yNode root;
  std::vector<NodeLocator> locators;  // children before their parent
};

struct SnapshotLimits {
  std::optional<uint32_t> max_nodes;  // 0 or absent: 1500; at most 4000
  std::optional<uint32_t> max_depth;  // 0 or absent: 25; at most 48
  bool include_static = true;
};

// host_denied, the topology's error, target_not_foreground, a11y_action_failed.
// The application's accessibility switches are turned on through `switches` and stay on with
// it (the session's ledger); without one they are put back once the snapshot is made.
Result<TreeSnapshot> take_snapshot(const HostIdentity& host, const WindowKey& target,
                                   const SnapshotLimits& limits,
                                   FullHierarchyLedger* switches = nullptr);

// The trimmed titles of the menu bar's items, "Apple" and empty ones left out, at most 24.
// The reading stops while the request still has time for the walk that follows it; `cut` then
// says that titles may be missing.
struct MenuTitles {
  std::vector<std::string> titles;
  bool cut = false;
};
MenuTitles menu_bar_titles(AXUIElementRef application);

// Wire forms; every object's members come out in ascending key order.
nlohmann::json a11y_node_json(const A11yNode& node);
nlohmann::json tree_json(const TreeSnapshot& snapshot);

}  // namespace qf
