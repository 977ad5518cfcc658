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

// The Mac's role sets, on the mapped role strings.
constexpr std::array<std::string_view, 3> kTextRoles = {"AXStaticText", "AXImage", "AXHeading"};
constexpr std::array<std::string_view, 16> kOperableRoles = {
    "AXTab",        "AXRow",         "AXLink",       "AXCell",        "AXSlider",
    "AXButton",     "AXSwitch",      "AXTextArea",   "AXComboBox",    "AXCheckBox",
    "AXMenuItem",   "AXTextField",   "AXMenuButton", "AXRadioButton", "AXIncrementor",
    "AXPopUpButton"};
constexpr std::array<std::string_view, 3> kWrapperRoles = {"AXGroup", "AXUnknown",
                                                           "AXGenericElement"};
constexpr std::array<std::string_view, 7> kLayoutRoles = {
    "AXGroup",      "AXUnknown",    "AXGenericElement", "AXSplitGroup",
    "AXScrollArea", "AXLayoutArea", "AXLayoutItem"};
constexpr std::array<std::string_view, 2> kClosedRoles = {"AXMenuBar", "AXDockItem"};
constexpr std::array<std::string_view, 2> kPassiveActions = {"AXScrollToVisible",
                                                             "AXShowMenu"};
// Roles whose text is their value: what the user typed or the number shown.
constexpr std::array<std::string_view, 4> kValueTextRoles = {"AXTextField", "AXTextArea",
                                                             "AXIncrementor", "AXComboBox"};

uint32_t limit_or_default(std::optional<uint32_t> requested, uint32_t fallback, uint32_t cap) {
  if (!requested || *requested == 0) return fallback;
  return std::min(*requested, cap);
}

std::optional<std::string> shown_text(const std::string& text, bool& text_cut) {
  if (text.empty()) return std::nullopt;
  CutText cut = cut_text(text);
  text_cut = text_cut || cut.cut;
  return std::move(cut.text);
}

std::size_t length_of(const std::optional<std::string>& text) { return text ? text->size() : 0; }

A11yNode sensitive_node(SnapshotWalk& walk, const MappedRole& role,
                        const std::vector<uint32_t>& index_path) {
  A11yNode node;
  node.ref = walk.numbered++;
  node.role = role.role;
  node.subrole = role.subrole;
  node.disabled = true;
  node.truncated = true;
  walk.locators.push_back(
      NodeLocator{index_path, role.role, role.subrole, std::nullopt, std::nullopt, node.ref});
  return node;
}

struct Classification {
  bool operable = false;
  bool focused = false;
  bool wrapper_candidate = false;
};

Classification classify(const A11yNode& node, bool focused, bool has_text) {
  Classification result;
  const bool acts = std::any_of(node.actions.begin(), node.actions.end(),
                                [](const std::string& a) { return !one_of(a, kPassiveActions); });
  if (acts || focused) {
    result.operable = true;
    result.focused = focused;
  } else if (one_of(node.role, kOperableRoles)) {
    result.operable = true;
  } else {
    result.wrapper_candidate = !has_text && one_of(node.role, kWrapperRoles);
  }
  return result;
}

void take_pending_texts(SnapshotWalk& walk, A11yNode& node) {
  if (!node.title && !walk.include_static) {
    std::string joined;
    for (const std::string& text : walk.pending_texts) {
      if (text.empty()) continue;
      if (!joined.empty()) joined += ' ';
      joined += text;
    }
    if (!joined.empty()) {
      CutText cut = cut_text(joined);
      node.text_cut = node.text_cut || cut.cut;
      node.title = std::move(cut.text);
    }
  }
  walk.pending_texts.clear();
}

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
    : tree(tree_),
      mapping(mapping_),
      window(window_),
      max_nodes(limit_or_default(limits.max_nodes, kDefaultMaxNodes, kMaxNodesCap)),
      max_depth(limit_or_default(limits.max_depth, kDefaultMaxDepth, kMaxDepthCap)),
      include_static(limits.include_static) {}

bool SnapshotWalk::budget_exhausted() const {
  return numbered - folded >= max_nodes || size_estimate > kSizeEstimateBudget || out_of_time;
}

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
    if (one_of(mapped.role, kClosedRoles) || depth + 1 >= walk.max_depth) continue;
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
  if (mapped.sensitive) return sensitive_node(walk, mapped, index_path);
  const bool root = depth == 0;
  if (!root && hidden(walk, *item)) return std::nullopt;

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
  walk.size_estimate += 512 + 6 * (length_of(node.title) + length_of(node.description) +
                                   length_of(node.value) + length_of(node.placeholder));
  node.ref = walk.numbered++;

  if (item->has(kAction)) {
    node.actions = host_actions(walk.tree.actions(path), item->has(kValue));
  } else if (item->has(kValue)) {
    node.actions = host_actions({}, true);
  }
  bool has_text = node.title || node.value || node.description;
  const bool is_text_role = one_of(node.role, kTextRoles);
  const Classification kind = classify(node, item->state(ATSPI_STATE_FOCUSED), has_text);
  node.focused = kind.focused;

  const bool closed = one_of(node.role, kClosedRoles);
  // A container that manages its descendants is read child by child: no more than the node
  // budget can still take.
  const uint32_t used = walk.numbered - walk.folded;
  walk.tree.limit_managed_children(walk.max_nodes > used ? walk.max_nodes - used : 0);
  const std::vector<std::string> children =
      closed ? std::vector<std::string>{} : walk.tree.children(path);
  if (walk.tree.children_cut(path)) {
    walk.truncated = true;
    node.truncated = true;
  }
  read_children_ahead(walk, children);
  bool wrapper = kind.wrapper_candidate && children.size() == 1;
  if (wrapper) walk.folded += 1;

  if (!children.empty()) {
    const uint32_t step = wrapper ? 0 : 1;
    if (visible_depth + step >= walk.max_depth || depth + 1 >= kHierarchyDepthLimit) {
      walk.truncated = true;
      node.truncated = true;
    } else {
      for (std::size_t i = 0; i < children.size(); ++i) {
        index_path.push_back(static_cast<uint32_t>(i));
        std::optional<A11yNode> child =
            build_node(walk, children[i], depth + 1, visible_depth + step, index_path);
        index_path.pop_back();
        if (child) {
          node.children.push_back(std::move(*child));
        } else if (walk.budget_exhausted()) {
          walk.truncated = true;
          node.truncated = true;
          break;
        }
      }
    }
  }
  const bool had_children = !children.empty();

  if (!root && is_text_role && !walk.include_static && node.children.empty() && !kind.operable) {
    walk.numbered -= 1;
    if (node.value) {
      walk.pending_texts.push_back(*node.value);
    } else if (node.title) {
      walk.pending_texts.push_back(*node.title);
    } else if (node.description) {
      walk.pending_texts.push_back(*node.description);
    }
    return std::nullopt;
  }
  if (had_children) {
    node.title.reset();
    node.value.reset();
    node.description.reset();
    node.placeholder.reset();
  }
  take_pending_texts(walk, node);
  has_text = node.title || node.value || node.description;
  if (wrapper && node.children.empty()) {
    wrapper = false;
    walk.folded -= 1;
  }
  const bool empty = !root && node.children.empty() && !node.truncated;
  const bool drop = empty && ((!kind.operable && (one_of(node.role, kLayoutRoles) ||
                                                  (!is_text_role && !has_text))) ||
                              (!has_text && node.subrole == "AXEmptyGroup"));
  if (drop) {
    walk.numbered -= 1;
    return std::nullopt;
  }
  if (wrapper && node.children.size() == 1) {
    if (!has_text && !node.truncated) return std::move(node.children.front());
    walk.folded -= 1;
  }

  // Only a node that is kept costs its extents.
  if (root) {
    node.bounds = std::array<int32_t, 4>{0, 0, walk.window.width, walk.window.height};
  } else if (item->has(kComponent) && walk.mapping.usable) {
    walk.placed.emplace_back(node.ref, path);
  }
  walk.locators.push_back(
      NodeLocator{index_path, node.role, node.subrole, own_title, own_description, node.ref});
  node.disabled = !item->state(ATSPI_STATE_ENABLED);
  node.selected = item->state(ATSPI_STATE_SELECTED);
  return node;
}

}  // namespace qf::atspi
