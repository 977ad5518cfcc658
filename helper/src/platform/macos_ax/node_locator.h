// NodeLocator: what the session keeps of one numbered node of an accessibility snapshot, to
// find its element again for a later element request. Never sent to the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qf {

struct NodeLocator {
  std::vector<uint32_t> path;  // index in each parent's AXChildren, from the window down
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;        // own AXTitle, cut; absent when empty or sensitive
  std::optional<std::string> description;  // own AXDescription, the same way
  uint32_t ref = 0;
  bool operator==(const NodeLocator&) const = default;
};

}  // namespace qf
