// Accessibility snapshots of one window on the Mac (take_snapshot of
// platform/accessibility.h): a compact, size-bounded tree of the elements a user
// could read or operate, each numbered by `ref`, with one NodeLocator per node for finding its
// element again. A snapshot never exceeds its node, depth and size budgets, never shows the
// contents of a sensitive element, and releases every reference it obtains.
#pragma once

#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/macos_ax/access.h"
#include "platform/macos_ax/full_hierarchy.h"
#include "protocol/a11y_tree.h"

namespace qf {

// The trimmed titles of the menu bar's items, "Apple" and empty ones left out, at most 24.
// The reading stops while the request still has time for the walk that follows it; `cut` then
// says that titles may be missing.
struct MenuTitles {
  std::vector<std::string> titles;
  bool cut = false;
};
MenuTitles menu_bar_titles(AXUIElementRef application);

}  // namespace qf
