// The records an AT-SPI snapshot yields, in the protocol's shape: the same nodes, locators and
// snapshot as the Mac's engine gives the session (node numbering, locators, truncation and
// the wire names are the protocol's). Kept in this engine's own namespace until the platform
// seam gives both engines one neutral header.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/desktop_records.h"

namespace qf::atspi {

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

struct NodeLocator {
  std::vector<uint32_t> path;  // index among each parent's children, from the window down
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;        // own name, cut; absent when empty or sensitive
  std::optional<std::string> description;  // own description, the same way
  uint32_t ref = 0;
  bool operator==(const NodeLocator&) const = default;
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

}  // namespace qf::atspi
