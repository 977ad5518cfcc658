// Menus on AT-SPI: a command of the target window's menu bar chosen by a path of titles, as
// on the Mac: each level opened by pressing its item (the Action interface's click), the last
// item pressed, and its check mark (STATE_CHECKED of a check or radio item) read before and
// after. Titles are compared trimmed (GTK 3 pads them with spaces). GTK 3 gives an item that
// opens a submenu the role of a menu holding the items itself; other toolkits put the menu
// under the item: both are followed.
#pragma once

#include "platform/accessibility.h"
#include "platform/atspi/engine.h"

namespace qf::atspi {

inline constexpr uint64_t kSubmenuWaitMs = 120;
inline constexpr uint64_t kFinalPressWaitMs = 150;
inline constexpr std::size_t kMaxMenuSiblings = 24;

// The errors of open_target_window, a11y_menu_item_missing (with the miss when a level was
// listed), a11y_action_failed (a disabled item, a press that failed).
MenuResult operate_menu(Engine& engine, const WindowKey& target,
                        const std::vector<std::string>& path);

}  // namespace qf::atspi
