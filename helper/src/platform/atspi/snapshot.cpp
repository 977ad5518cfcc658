/*
 * Reaches one application's window on the accessibility bus and reads it. open_target_window
 * validates the target, loads the application's cached tree, polling while a fresh listener takes
 * effect, and matches the frame. take_snapshot then reads menu titles, builds nodes and places
 * them. refind_element finds a locator's node again, by its index path and then by a capped
 * search.
 */
#include "platform/atspi/snapshot.h"

#include <atspi/atspi-constants.h>

#include <chrono>
#include <thread>

#include "platform/atspi/snapshot_walk.h"
#include "protocol/unicode_text.h"

namespace qf::atspi {
namespace {

// After the listener is registered, an application starts answering GetItems once its main
// loop has seen the registration: looked at again this often, for at most this long.
constexpr auto kCachePoll = std::chrono::milliseconds(20);
// 50 polls of 20 ms: at most one second of sleeping.
constexpr int kCachePolls = 50;

// Only kept titles count toward kMaxMenus; kRefindExamined caps the nodes search tests, counted
// across its whole recursion.
constexpr std::size_t kMaxMenus = 24;
constexpr uint32_t kMenuBarSearchDepth = 6;
constexpr std::size_t kRefindExamined = 4000;

bool load_tree(Engine& engine, AppTree& tree) {
  // A failed first load is retried only when this call switched accessibility on or the engine is
  // listening; polling stops early once may_walk_on is false.
  const bool fresh = engine.ensure_switched_on();
  if (tree.load()) return true;
  if (!fresh && !engine.switches().listening()) return false;
  for (int i = 0; i < kCachePolls && may_walk_on(tree.bus(), tree.app()); ++i) {
    std::this_thread::sleep_for(kCachePoll);
    if (tree.load()) return true;
  }
  return false;
}

// The frame's menu bar, looked for near the top of the frame's subtree.
std::optional<std::string> find_menu_bar(AppTree& tree, const std::string& path, uint32_t depth) {
  const CachedItem* item = tree.find(path);
  // Unreadable and sensitive objects end that branch, so a dialog frame yields no menus; the first
  // bar in pre-order wins, and items at depth 6 are checked but not entered.
  if (item == nullptr || item->unreadable) return std::nullopt;
  if (item->role == ATSPI_ROLE_MENU_BAR) return path;
  if (depth >= kMenuBarSearchDepth || role_of(item).sensitive) return std::nullopt;
  for (const std::string& child : tree.children(path)) {
    if (std::optional<std::string> found = find_menu_bar(tree, child, depth + 1)) return found;
  }
  return std::nullopt;
}

std::vector<std::string> menu_titles(AppTree& tree, const std::string& frame) {
  std::vector<std::string> titles;
  const std::optional<std::string> bar = find_menu_bar(tree, frame, 0);
  if (!bar) return titles;
  for (const std::string& path : tree.children(*bar)) {
    if (titles.size() >= kMaxMenus) break;
    const CachedItem* item = tree.find(path);
    if (item == nullptr || item->unreadable) continue;
    std::string title = trim(item->name);  // GTK 3 pads menu titles with spaces
    if (!title.empty()) titles.push_back(cut_text(title).text);
  }
  return titles;
}

bool text_matches(const std::string& own, const std::optional<std::string>& kept) {
  // An empty own text matches only when the locator kept none (a kept empty string fails);
  // otherwise the cut form of the own text must equal the kept one.
  if (own.empty()) return !kept;
  return kept && cut_text(own).text == *kept;
}

bool matches_locator(AppTree& tree, const std::string& path, const NodeLocator& locator) {
  const CachedItem* item = tree.find(path);
  // A missing or unreadable item maps to sensitive AXUnknown, so it returns before item is
  // dereferenced below.
  const MappedRole mapped = role_of(item);
  if (mapped.role != locator.role || mapped.subrole != locator.subrole) return false;
  // A sensitive node's locator keeps none of its texts: its role decides alone.
  if (mapped.sensitive) return true;
  return text_matches(item->name, locator.title) &&
         text_matches(item->description, locator.description);
}

void search(AppTree& tree, const std::string& path, const NodeLocator& locator, uint32_t depth,
            std::size_t& examined, std::vector<std::string>& found) {
  // Two matches already make the answer ambiguous, so the walk stops there, as it does after
  // kRefindExamined tested nodes; a sensitive node can itself match but is not looked inside.
  if (found.size() >= 2 || examined >= kRefindExamined) return;
  ++examined;
  if (matches_locator(tree, path, locator)) {
    found.push_back(path);
    if (found.size() >= 2) return;
  }
  if (depth >= kHierarchyDepthLimit || role_of(tree.find(path)).sensitive) return;
  for (const std::string& child : tree.children(path)) {
    search(tree, child, locator, depth + 1, examined, found);
    if (found.size() >= 2 || examined >= kRefindExamined) return;
  }
}

}  // namespace

MappedRole role_of(const CachedItem* item) {
  if (item == nullptr || item->unreadable) return MappedRole{"AXUnknown", std::nullopt, true};
  return map_role(item->role, item->states);
}

Result<OpenedWindow> open_target_window(Engine& engine, const WindowKey& target) {
  // Checked in order before any tree is loaded: no pid, the host's own process, an X window whose
  // pid differs, then a pid with no registered application.
  if (!target.pid) return ErrorCode::target_not_foreground;
  if (engine.host_owned(*target.pid)) return ErrorCode::host_denied;
  std::optional<XWindowFacts> facts = engine.display().facts(target.window);
  if (!facts || facts->pid != target.pid) return ErrorCode::target_not_foreground;
  const std::optional<std::string> app = engine.application_of(*target.pid);
  if (!app) return ErrorCode::a11y_app_not_registered;
  auto tree = std::make_unique<AppTree>(engine.bus(), *app);
  if (!load_tree(engine, *tree)) return ErrorCode::a11y_action_failed;
  Result<MatchedFrame> frame = match_frame(*tree, *facts);
  QF_TRY(frame.status());
  return OpenedWindow{std::move(tree), std::move(*frame), std::move(*facts)};
}

Result<TreeSnapshot> take_snapshot(Engine& engine, const WindowKey& target,
                                   const SnapshotLimits& limits) {
  Result<OpenedWindow> opened = open_target_window(engine, target);
  QF_TRY(opened.status());
  AppTree& tree = *opened->tree;
  const CachedItem* frame = tree.find(opened->frame.path);

  TreeSnapshot snapshot;
  snapshot.window = target;
  // The menus first: a slow application would otherwise spend their time in the walk.
  snapshot.menus = menu_titles(tree, opened->frame.path);

  SnapshotWalk walk(tree, opened->frame.mapping, opened->window.outer, limits);
  // Pruning by SHOWING is used only when the frame itself reports it and the toolkit is not GTK 4;
  // otherwise hidden() falls back to VISIBLE.
  walk.prune_by_showing = frame != nullptr && frame->state(ATSPI_STATE_SHOWING) && !tree.gtk4();
  read_ahead(walk, opened->frame.path);
  std::vector<uint32_t> index_path;
  std::optional<A11yNode> root = build_node(walk, opened->frame.path, 0, 0, index_path);
  if (!root) return ErrorCode::a11y_action_failed;
  place_nodes(walk, *root);

  if (const CachedItem* application = tree.find(kRootPath);
      application != nullptr && !application->name.empty()) {
    snapshot.app_name = application->name;
  }
  // A sensitive frame, such as a dialog, gives no window title.
  if (frame != nullptr && !role_of(frame).sensitive && !frame->name.empty()) {
    snapshot.window_title = frame->name;
  }
  const RootRect& outer = opened->window.outer;
  snapshot.window_bounds = {outer.x, outer.y, outer.width, outer.height};
  // Folded wrappers are numbered but not kept, so they are subtracted: 30 numbered with 4 folded
  // reports 26.
  snapshot.node_count = walk.numbered - walk.folded;
  snapshot.truncated = walk.truncated;
  snapshot.root = std::move(*root);
  snapshot.locators = std::move(walk.locators);
  return snapshot;
}

Result<std::string> refind_element(AppTree& tree, const std::string& frame,
                                   const NodeLocator& locator) {
  // The stored index path is followed from the frame first; an index past a node's children, or an
  // end node the locator does not match, falls back to searching the frame's whole subtree.
  std::string current = frame;
  bool followed = true;
  for (uint32_t index : locator.path) {
    const std::vector<std::string>& children = tree.children(current);
    if (index >= children.size()) {
      followed = false;
      break;
    }
    current = children[index];
  }
  if (followed && matches_locator(tree, current, locator)) return current;
  std::vector<std::string> found;
  std::size_t examined = 0;
  search(tree, frame, locator, 0, examined, found);
  if (found.empty()) return ErrorCode::a11y_element_stale;
  if (found.size() > 1) return ErrorCode::a11y_element_ambiguous;
  return found.front();
}

}  // namespace qf::atspi
