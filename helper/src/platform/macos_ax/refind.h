// Finding the element of a snapshot node again: follow the locator's path of child indexes
// from the window element; when that does not lead to a matching element, search the
// window's subtree (depth first, at most 4000 elements, 96 levels) and refuse when the match
// is missing or not unique. Neither the path nor the search goes inside a sensitive element.
#pragma once

#include "platform/macos_ax/access.h"
#include "protocol/a11y_tree.h"
#include "protocol/result.h"

namespace qf {

// Role (AXUnknown when absent), subrole, cut title and cut description all agree.
bool matches_locator(AXUIElementRef element, const NodeLocator& locator);
// The same with the element's role and subrole already read.
bool matches_identity(AXUIElementRef element, const RoleAndSubrole& identity,
                      const NodeLocator& locator);
// a11y_element_stale (no match) or a11y_element_ambiguous (two matches).
Result<AXElement> refind_element(AXUIElementRef window, const NodeLocator& locator);

}  // namespace qf
