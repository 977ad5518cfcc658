// Menus: chooses a command from the target application's menu bar by a path of titles,
// opening each menu and submenu on the way by pressing its item, and reports the chosen
// item's check mark before and after the press. Titles are compared in a forgiving form
// (trimmed, ellipses and trailing full stops removed, lowercased). When a title on the path
// is missing, the answer says how many entries matched and which titles were there instead.
// Menus opened on the way are left as the application leaves them. No item is pressed while
// the screen is locked: the lock is tested before every press.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/macos_ax/access.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/menu_titles.h"
#include "protocol/result.h"

namespace qf {

inline constexpr uint64_t kSubmenuWaitMs = 120;     // after pressing an item that opens a menu
inline constexpr uint64_t kFinalPressWaitMs = 150;  // after pressing the chosen item
inline constexpr std::size_t kMaxMenuSiblings = 24;

// Each mark: nullopt when unknown (the item has no mark attribute), else whether it is set.
struct MenuOutcome {
  std::optional<bool> checked_before;
  std::optional<bool> checked_after;
  bool operator==(const MenuOutcome&) const = default;
};

// Where a path broke off: the entries matched, and the titles available at that level.
struct MenuMiss {
  std::vector<std::string> siblings;
  uint64_t depth = 0;
  bool operator==(const MenuMiss&) const = default;
};

// ok with the outcome; or an error, and with a11y_menu_item_missing the miss when a level
// was reached whose entries could be listed.
struct MenuResult {
  Status status;
  MenuOutcome outcome;
  std::optional<MenuMiss> miss;
};

// target_not_foreground (no pid), host_denied, a11y_action_failed (application, disabled
// item, failed press), a11y_menu_item_missing (no menu bar, empty path, missing title or
// submenu), screen_locked. Only the target's pid is used: the menu bar belongs to the
// application.
MenuResult operate_menu(const HostIdentity& host, const WindowKey& target,
                        const std::vector<std::string>& path);

// The form in which titles are compared: trimmed, every "…" and every "..." removed, full
// stops at the end removed, lowercased. No second trim: "Save …" keeps its space.
// nullopt without an AXMenuItemMarkChar attribute; false when it cannot be read; otherwise
// whether the trimmed mark is not empty.
std::optional<bool> menu_item_mark(AXUIElementRef item);
// Titles of the enabled, titled items, cut to 256 bytes, at most 24.
std::vector<std::string> sibling_titles(const std::vector<AXElement>& items);

}  // namespace qf
