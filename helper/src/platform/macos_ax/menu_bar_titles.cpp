// The titles of an application's menu bar, for the snapshot's `menus` list.
#include "platform/macos_ax/snapshot.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr std::size_t kMaxMenuTitles = 24;
// What the menus leave of the request's time: enough to reach the window's first elements
// and to read its title after the walk.
constexpr uint64_t kWalkReserveMs = 3 * kWrapUpReserveMs;

bool time_for(MenuTitles& menus, AXUIElementRef element) {
  if (may_ask(element, kWalkReserveMs)) return true;
  menus.cut = true;
  return false;
}

}  // namespace

MenuTitles menu_bar_titles(AXUIElementRef application) {
  MenuTitles menus;
  if (!time_for(menus, application)) return menus;
  const AXElement menu_bar = read_element(application, "AXMenuBar");
  if (!menu_bar || !time_for(menus, menu_bar.get())) return menus;
  for (const AXElement& item : read_elements(menu_bar.get(), "AXChildren")) {
    if (menus.titles.size() >= kMaxMenuTitles || !time_for(menus, item.get())) break;
    const std::optional<std::string> title = read_text(item.get(), "AXTitle");
    // The Apple menu is the same in every application and says nothing about this one.
    if (!title || *title == "Apple") continue;
    const std::string trimmed = trim(*title);
    if (trimmed.empty()) continue;
    menus.titles.push_back(cut_text(trimmed).text);
  }
  return menus;
}

}  // namespace qf
