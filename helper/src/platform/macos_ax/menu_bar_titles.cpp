// The titles of an application's menu bar, for the snapshot's `menus` list.
#include "platform/macos_ax/snapshot.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr std::size_t kMaxMenuTitles = 24;

}  // namespace

std::vector<std::string> menu_bar_titles(AXUIElementRef application) {
  std::vector<std::string> titles;
  const AXElement menu_bar = read_element(application, "AXMenuBar");
  if (!menu_bar) return titles;
  for (const AXElement& item : read_elements(menu_bar.get(), "AXChildren")) {
    if (titles.size() >= kMaxMenuTitles) break;
    const std::optional<std::string> title = read_text(item.get(), "AXTitle");
    // The Apple menu is the same in every application and says nothing about this one.
    if (!title || *title == "Apple") continue;
    const std::string trimmed = trim(*title);
    if (trimmed.empty()) continue;
    titles.push_back(cut_text(trimmed).text);
  }
  return titles;
}

}  // namespace qf
