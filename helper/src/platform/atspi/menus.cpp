#include "platform/atspi/menus.h"

#include <atspi/atspi-constants.h>

#include <chrono>
#include <thread>

#include "platform/atspi/element_actions.h"
#include "platform/atspi/snapshot.h"
#include "protocol/menu_titles.h"
#include "protocol/unicode_text.h"

namespace qf::atspi {
namespace {

constexpr uint32_t kMenuBarDepth = 6;

std::optional<std::string> menu_bar_of(AppTree& tree, const std::string& path, uint32_t depth) {
  const CachedItem* item = tree.find(path);
  if (item == nullptr || item->unreadable) return std::nullopt;
  if (item->role == ATSPI_ROLE_MENU_BAR) return path;
  if (depth >= kMenuBarDepth || role_of(item).sensitive) return std::nullopt;
  for (const std::string& child : tree.children(path)) {
    if (std::optional<std::string> found = menu_bar_of(tree, child, depth + 1)) return found;
  }
  return std::nullopt;
}

bool enabled(const CachedItem& item) {
  return item.state(ATSPI_STATE_ENABLED) || item.state(ATSPI_STATE_SENSITIVE);
}

std::vector<std::string> sibling_titles(AppTree& tree, const std::vector<std::string>& items) {
  std::vector<std::string> titles;
  for (const std::string& path : items) {
    if (titles.size() >= kMaxMenuSiblings) break;
    const CachedItem* item = tree.find(path);
    if (item == nullptr || item->unreadable || !enabled(*item)) continue;
    const std::string title = trim(item->name);
    if (!title.empty()) titles.push_back(cut_text(title).text);
  }
  return titles;
}

// The check mark of an item read now: unknown for an item that cannot carry one.
std::optional<bool> mark_of(AppTree& tree, const std::string& path, const CachedItem& item) {
  const bool checkable = item.role == ATSPI_ROLE_CHECK_MENU_ITEM ||
                         item.role == ATSPI_ROLE_RADIO_MENU_ITEM ||
                         item.state(ATSPI_STATE_CHECKABLE);
  if (!checkable) return std::nullopt;
  Variant reply = tree.bus().call(tree.ref(path), "org.a11y.atspi.Accessible", "GetState",
                                  nullptr, "(au)");
  if (!reply) return false;
  GVariantIter* words = nullptr;
  g_variant_get(reply.get(), "(au)", &words);
  const uint64_t states = state_bits(words);
  g_variant_iter_free(words);
  return ((states >> ATSPI_STATE_CHECKED) & 1u) != 0;
}

Status press_item(AppTree& tree, const std::string& path, const CachedItem& item) {
  if (!item.has(kAction)) return ErrorCode::a11y_action_failed;
  const std::optional<int32_t> index = press_action_index(object_actions(tree.bus(), tree.ref(path)));
  if (!index) return ErrorCode::a11y_action_failed;
  return do_action(tree.bus(), tree.ref(path), *index) ? Status() : ErrorCode::a11y_action_failed;
}

// What pressing an item opened: the item itself when it is the menu (GTK 3), else its first
// child that is a menu.
std::optional<std::string> opened_menu(AppTree& tree, const std::string& path,
                                       const CachedItem& item) {
  if (item.role == ATSPI_ROLE_MENU) return path;
  for (const std::string& child : tree.children(path)) {
    const CachedItem* found = tree.find(child);
    if (found != nullptr && (found->role == ATSPI_ROLE_MENU || found->role == ATSPI_ROLE_POPUP_MENU)) {
      return child;
    }
  }
  return std::nullopt;
}

MenuResult failed(ErrorCode code) { return MenuResult{code, {}, std::nullopt}; }

}  // namespace

MenuResult operate_menu(Engine& engine, const WindowKey& target,
                        const std::vector<std::string>& path) {
  Result<OpenedWindow> opened = open_target_window(engine, target);
  if (!opened.ok()) return failed(opened.error());
  AppTree& tree = *opened->tree;
  const std::optional<std::string> bar = menu_bar_of(tree, opened->frame.path, 0);
  if (!bar || path.empty()) return failed(ErrorCode::a11y_menu_item_missing);
  std::string container = *bar;
  for (std::size_t depth = 0; depth < path.size(); ++depth) {
    const std::vector<std::string>& items = tree.children(container);
    if (items.empty()) return MenuResult{ErrorCode::a11y_menu_item_missing, {}, MenuMiss{{}, depth}};
    const std::string key = menu_title_key(path[depth]);
    const std::string* chosen = nullptr;
    const CachedItem* item = nullptr;
    for (const std::string& candidate : items) {
      const CachedItem* found = tree.find(candidate);
      if (found != nullptr && !found->unreadable && menu_title_key(found->name) == key) {
        chosen = &candidate;
        item = found;
        break;
      }
    }
    if (chosen == nullptr) {
      return MenuResult{ErrorCode::a11y_menu_item_missing, {},
                        MenuMiss{sibling_titles(tree, items), depth}};
    }
    if (!enabled(*item)) return failed(ErrorCode::a11y_action_failed);
    const std::string item_path = *chosen;
    if (depth + 1 == path.size()) {
      MenuOutcome outcome;
      outcome.checked_before = mark_of(tree, item_path, *item);
      const Status pressed = press_item(tree, item_path, *item);
      if (!pressed.ok()) return failed(pressed.error());
      std::this_thread::sleep_for(std::chrono::milliseconds(kFinalPressWaitMs));
      outcome.checked_after = mark_of(tree, item_path, *item);
      return MenuResult{Status(), outcome, std::nullopt};
    }
    const Status pressed = press_item(tree, item_path, *item);
    if (!pressed.ok()) return failed(pressed.error());
    std::this_thread::sleep_for(std::chrono::milliseconds(kSubmenuWaitMs));
    const std::optional<std::string> menu = opened_menu(tree, item_path, *item);
    if (!menu) return MenuResult{ErrorCode::a11y_menu_item_missing, {}, MenuMiss{{}, depth + 1}};
    container = *menu;
  }
  return failed(ErrorCode::a11y_menu_item_missing);
}

}  // namespace qf::atspi
