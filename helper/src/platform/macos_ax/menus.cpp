#include "platform/macos_ax/menus.h"

#include <utility>

#include "platform/clock.h"
#include "platform/macos/system_state.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {


MenuResult failure(ErrorCode code) { return MenuResult{code, {}, std::nullopt}; }

MenuResult missing(std::vector<std::string> siblings, uint64_t depth) {
  return MenuResult{ErrorCode::a11y_menu_item_missing, {}, MenuMiss{std::move(siblings), depth}};
}

// What a menu walk reads of an item, in one round trip.
enum ItemAttribute : std::size_t { kTitle, kEnabled, kMark };
constexpr std::string_view kItemAttributes[] = {"AXTitle", "AXEnabled", "AXMenuItemMarkChar"};

AttributeValues read_item(AXUIElementRef item) { return read_attributes(item, kItemAttributes); }

bool is_disabled(const AttributeValues& item) {
  return item.supports(kEnabled) && !item.truth(kEnabled);
}

std::optional<bool> mark_of(const AttributeValues& values, std::size_t index) {
  if (!values.supports(index)) return std::nullopt;
  const std::optional<std::string> mark = values.text(index);
  return mark && !trim(*mark).empty();
}

struct FoundItem {
  std::size_t index = 0;
  AttributeValues values;
};

// The first item whose title has the same key; children without AXTitle never match.
std::optional<FoundItem> find_item(const std::vector<AXElement>& items, const std::string& key) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    AttributeValues values = read_item(items[i].get());
    const std::optional<std::string> title = values.text(kTitle);
    if (title && menu_title_key(*title) == key) return FoundItem{i, std::move(values)};
  }
  return std::nullopt;
}

// The menu that pressing an item opened: its first child whose role is exactly AXMenu.
AXElement opened_menu(AXUIElementRef item) {
  for (AXElement& child : read_elements(item, "AXChildren")) {
    if (read_text(child.get(), "AXRole") == "AXMenu") return std::move(child);
  }
  return {};
}

}  // namespace

std::optional<bool> menu_item_mark(AXUIElementRef item) {
  static constexpr std::string_view kMarkOnly[] = {"AXMenuItemMarkChar"};
  return mark_of(read_attributes(item, kMarkOnly), 0);
}

std::vector<std::string> sibling_titles(const std::vector<AXElement>& items) {
  std::vector<std::string> titles;
  for (const AXElement& item : items) {
    if (titles.size() == kMaxMenuSiblings) break;
    const AttributeValues values = read_item(item.get());
    if (is_disabled(values)) continue;
    const std::optional<std::string> title = values.text(kTitle);
    if (!title || trim(*title).empty()) continue;
    titles.push_back(cut_text(*title).text);
  }
  return titles;
}

MenuResult operate_menu(const HostIdentity& host, const WindowKey& target,
                        const std::vector<std::string>& path) {
  if (!target.pid) return failure(ErrorCode::target_not_foreground);
  if (descends_from_host(host, *target.pid)) return failure(ErrorCode::host_denied);
  Result<AXElement> application = open_application(*target.pid);
  if (!application.ok()) return failure(application.error());

  AXElement container = read_element(application->get(), "AXMenuBar");
  if (!container || path.empty()) return failure(ErrorCode::a11y_menu_item_missing);

  for (uint64_t depth = 0; depth < path.size(); ++depth) {
    std::vector<AXElement> items = read_elements(container.get(), "AXChildren");
    if (items.empty()) return missing({}, depth);
    const std::optional<FoundItem> found = find_item(items, menu_title_key(path[depth]));
    if (!found) return missing(sibling_titles(items), depth);
    AXElement item = std::move(items[found->index]);
    items.clear();
    if (is_disabled(found->values)) return failure(ErrorCode::a11y_action_failed);

    if (depth + 1 == path.size()) {
      MenuOutcome outcome;
      outcome.checked_before = mark_of(found->values, kMark);
      if (screen_locked()) return failure(ErrorCode::screen_locked);
      if (Status pressed = perform_action(item.get(), "AXPress"); !pressed.ok()) {
        return failure(pressed.error());
      }
      pause_ms(kFinalPressWaitMs);
      outcome.checked_after = menu_item_mark(item.get());
      return MenuResult{{}, outcome, std::nullopt};
    }

    if (screen_locked()) return failure(ErrorCode::screen_locked);
    if (Status pressed = perform_action(item.get(), "AXPress"); !pressed.ok()) {
      return failure(pressed.error());
    }
    pause_ms(kSubmenuWaitMs);
    AXElement menu = opened_menu(item.get());
    if (!menu) return missing({}, depth + 1);
    container = std::move(menu);
  }
  return failure(ErrorCode::a11y_menu_item_missing);  // not reached: the last entry returns
}

}  // namespace qf
