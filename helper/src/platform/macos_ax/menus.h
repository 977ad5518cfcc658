// Menus on the Mac (operate_menu of platform/accessibility.h): chooses a command from the
// target application's menu bar by a path of titles, opening each menu and submenu on the way
// by pressing its item, and reports the chosen item's check mark before and after the press. Titles are compared in a forgiving form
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

#include "platform/accessibility.h"
#include "platform/macos_ax/access.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/menu_titles.h"
#include "protocol/result.h"

namespace qf {

inline constexpr uint64_t kSubmenuWaitMs = 120;     // after pressing an item that opens a menu
inline constexpr uint64_t kFinalPressWaitMs = 150;  // after pressing the chosen item
inline constexpr std::size_t kMaxMenuSiblings = 24;

// operate_menu: only the target's pid is used: the menu bar belongs to the application.

// The form in which titles are compared: trimmed, every "…" and every "..." removed, full
// stops at the end removed, lowercased. No second trim: "Save …" keeps its space.
// nullopt without an AXMenuItemMarkChar attribute; false when it cannot be read; otherwise
// whether the trimmed mark is not empty.
std::optional<bool> menu_item_mark(AXUIElementRef item);
// Titles of the enabled, titled items, cut to 256 bytes, at most 24.
std::vector<std::string> sibling_titles(const std::vector<AXElement>& items);

}  // namespace qf
