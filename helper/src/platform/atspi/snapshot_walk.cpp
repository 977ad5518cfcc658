#include "platform/atspi/snapshot_walk.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>
#include <map>

#include "platform/atspi/snapshot.h"
#include "protocol/unicode_text.h"

namespace qf::atspi {
namespace {

template <std::size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// Roles whose text is their value: what the user typed or the number shown.
constexpr std::array<std::string_view, 4> kValueTextRoles = {"AXTextField", "AXTextArea",
                                                             "AXIncrementor", "AXComboBox"};

bool stop_for_time(SnapshotWalk& walk) {
  if (may_walk_on(walk.tree.bus(), walk.tree.app())) return false;
  walk.out_of_time = true;
  walk.truncated = true;
  return true;
}

// Not on screen: the walk does not look inside, and nothing of it is asked.
bool hidden(const SnapshotWalk& walk, const CachedItem& item) {
  if (item.state(ATSPI_STATE_DEFUNCT)) return true;
  return walk.prune_by_showing ? !item.state(ATSPI_STATE_SHOWING)
                               : !item.state(ATSPI_STATE_VISIBLE);
}

}  // namespace

std::optional<std::string> element_value(AppTree& tree, const std::string& path,
                                         const CachedItem& item, const std::string& role) {
  if (item.has(kText) && one_of(role, kValueTextRoles)) return tree.text(path);
  if (item.has(kValue)) {
    if (const std::optional<ValueRange> value = tree.value(path)) {
      return number_text(value->current);
    }
  }
  return std::nullopt;
}

std::vector<std::string> host_actions(const std::vector<std::string>& names, bool has_value) {
  std::vector<std::string> actions;
  const auto add = [&actions](std::string name) {
    if (std::find(actions.begin(), actions.end(), name) == actions.end()) {
      actions.push_back(std::move(name));
    }
  };
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (std::optional<std::string> host_name = host_action_name(name)) add(std::move(*host_name));
  }
  if (has_value) {
    add("AXIncrement");
    add("AXDecrement");
  }
  return actions;
}

SnapshotWalk::SnapshotWalk(AppTree& tree_, const BoundsMapping& mapping_, const RootRect& window_,
                           const SnapshotLimits& limits)
    : SnapshotWalkState(limits), tree(tree_), mapping(mapping_), window(window_) {}

namespace {

// What build_node reads of a node it builds: its action names, and the value it shows.
void add_node_reads(const CachedItem& item, const MappedRole& mapped, const std::string& path,
                    std::vector<std::pair<Read, std::string>>& reads) {
  if (item.has(kAction)) reads.emplace_back(Read::actions, path);
  if (item.has(kText) && one_of(mapped.role, kValueTextRoles)) {
    reads.emplace_back(Read::text, path);
  } else if (item.has(kValue)) {
    reads.emplace_back(Read::value, path);
  }
}

// The same for children the walk is about to build that were not read ahead (those of a
// container read by what is in view), at once.
void read_children_ahead(SnapshotWalk& walk, const std::vector<std::string>& children) {
  std::vector<std::pair<Read, std::string>> reads;
  for (const std::string& child : children) {
    const CachedItem* item = walk.tree.find(child);
    const MappedRole mapped = role_of(item);
    if (mapped.sensitive || hidden(walk, *item)) continue;
    add_node_reads(*item, mapped, child, reads);
  }
  walk.tree.read_all(reads);
}

}  // namespace

void read_ahead(SnapshotWalk& walk, const std::string& frame) {
  std::vector<std::pair<Read, std::string>> reads;
  // The nodes the walk may build, in its order: as many as its node budget could number, and
  // as many again for those it drops or folds; not below its depth limit, where wrappers it
  // folds would let it go deeper (what is not read ahead is read when needed).
  const std::size_t most = 2 * static_cast<std::size_t>(walk.max_nodes);
  std::vector<std::pair<std::string, uint32_t>> stack{{frame, 0}};
  for (std::size_t visited = 0; !stack.empty() && visited < most; ++visited) {
    const auto [path, depth] = std::move(stack.back());
    stack.pop_back();
    const CachedItem* item = walk.tree.find(path);
    const MappedRole mapped = role_of(item);
    if (mapped.sensitive || (depth > 0 && hidden(walk, *item))) continue;
    add_node_reads(*item, mapped, path, reads);
    if (is_closed_role(mapped.role) || depth + 1 >= walk.max_depth) continue;
    // A container that manages its descendants is read child by child, by the walk itself.
    if (item->child_count < 0 && item->state(ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
    const std::vector<std::string>& children = walk.tree.children(path);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.emplace_back(*child, depth + 1);
    }
  }
  walk.tree.read_all(reads);
}

void place_nodes(SnapshotWalk& walk, A11yNode& root) {
  std::vector<std::pair<Read, std::string>> reads;
  std::map<uint32_t, std::string> paths;
  for (const auto& [ref, path] : walk.placed) {
    reads.emplace_back(Read::extents, path);
    paths.emplace(ref, path);
  }
  walk.tree.read_all(reads);
  std::vector<A11yNode*> stack{&root};
  while (!stack.empty()) {
    A11yNode* node = stack.back();
    stack.pop_back();
    for (A11yNode& child : node->children) stack.push_back(&child);
    const auto path = paths.find(node->ref);
    if (path == paths.end()) continue;
    if (const std::optional<Extents> extents = walk.tree.extents(path->second)) {
      if (const std::optional<RootRect> rect = walk.mapping.to_root(*extents)) {
        node->bounds = std::array<int32_t, 4>{rect->x - walk.window.x, rect->y - walk.window.y,
                                              rect->width, rect->height};
      }
    }
  }
}

std::optional<A11yNode> build_node(SnapshotWalk& walk, const std::string& path, uint32_t depth,
                                   uint32_t visible_depth, std::vector<uint32_t>& index_path) {
  if (walk.budget_exhausted() || stop_for_time(walk)) {
    walk.truncated = true;
    return std::nullopt;
  }
  const CachedItem* item = walk.tree.find(path);
  const MappedRole mapped = role_of(item);
  if (mapped.sensitive) return sensitive_node(walk, mapped.role, mapped.subrole, index_path);
  if (depth != 0 && hidden(walk, *item)) return std::nullopt;

  A11yNode node;
  node.role = mapped.role;
  node.subrole = mapped.subrole;
  node.title = shown_text(item->name, node.text_cut);
  node.description = shown_text(item->description, node.text_cut);
  if (std::optional<std::string> value = element_value(walk.tree, path, *item, node.role)) {
    node.value = shown_text(*value, node.text_cut);
  }
  if (stop_for_time(walk)) return std::nullopt;
  const std::optional<std::string> own_title = node.title;
  const std::optional<std::string> own_description = node.description;
  number_node(walk, node);

  if (item->has(kAction)) {
    node.actions = host_actions(walk.tree.actions(path), item->has(kValue));
  } else if (item->has(kValue)) {
    node.actions = host_actions({}, true);
  }
  NodeShape shape = shape_node(node, item->state(ATSPI_STATE_FOCUSED), depth, visible_depth);

  // A container that manages its descendants is read child by child: no more than the node
  // budget can still take.
  walk.tree.limit_managed_children(walk.room());
  const std::vector<std::string> children =
      is_closed_role(node.role) ? std::vector<std::string>{} : walk.tree.children(path);
  if (walk.tree.children_cut(path)) {
    walk.truncated = true;
    node.truncated = true;
  }
  read_children_ahead(walk, children);
  expect_children(walk, shape, children.size());
  add_children(walk, node, shape, children.size(), index_path,
               [&](std::size_t i, uint32_t child_depth, uint32_t child_visible_depth) {
                 return build_node(walk, children[i], child_depth, child_visible_depth,
                                   index_path);
               });
  return settle_node(walk, node, shape, [&](A11yNode& kept) {
    // Only a node that is kept costs its extents.
    if (shape.root) {
      kept.bounds = std::array<int32_t, 4>{0, 0, walk.window.width, walk.window.height};
    } else if (item->has(kComponent) && walk.mapping.usable) {
      walk.placed.emplace_back(kept.ref, path);
    }
    add_locator(walk, kept, index_path, own_title, own_description);
    kept.disabled = !item->state(ATSPI_STATE_ENABLED);
    kept.selected = item->state(ATSPI_STATE_SELECTED);
  });
}

}  // namespace qf::atspi
