// Accessibility trees: the records of a snapshot of one window — a compact, size-bounded tree
// of the elements a user could read or operate, each numbered by `ref` — and the locators the
// session keeps to find a node's element again. Plain values with their wire form; taking a
// snapshot is the platform's (platform/accessibility.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/desktop_records.h"

namespace qf {

// What the session keeps of one numbered node of a snapshot, to find its element again for a
// later element request. Never sent to the host.
struct NodeLocator {
  std::vector<uint32_t> path;  // index in each parent's children, from the window down
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;        // own title, cut; absent when empty or sensitive
  std::optional<std::string> description;  // own description, the same way
  uint32_t ref = 0;
  bool operator==(const NodeLocator&) const = default;
};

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

// Wire forms; every object's members come out in ascending key order.
nlohmann::json a11y_node_json(const A11yNode& node);
nlohmann::json tree_json(const TreeSnapshot& snapshot);

}  // namespace qf
