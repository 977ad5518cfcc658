// Accessibility snapshots of one window on AT-SPI, under the Mac's rules (node, depth, time
// and size budgets, pre-order numbering with folded wrappers, plain texts folded into the next
// untitled node, sensitive elements shown as what they are and nothing of what they hold).
// The tree comes from one GetItems of the application; only the calls a kept node's interfaces
// need are made on top (its extents, its action names, its text or value), and nothing at all
// for what is not showing. Bounds are in root pixels relative to the window's frame, as the
// window manager places it; left out where the toolkit's extents cannot be mapped.
#pragma once

#include "platform/atspi/app_tree.h"
#include "platform/atspi/engine.h"
#include "platform/atspi/frame_match.h"
#include "platform/atspi/roles.h"
#include "protocol/a11y_tree.h"
#include "protocol/result.h"

namespace qf::atspi {

// The target window reached: its application's tree, its frame and the X window's facts.
struct OpenedWindow {
  std::unique_ptr<AppTree> tree;
  MatchedFrame frame;
  XWindowFacts window;
};
// The common first step of every element request: host_denied (the target is the host's),
// target_not_foreground (no pid, no such window, no frame for it), a11y_app_not_registered
// (the pid has no application on the accessibility bus), a11y_action_failed (its tree
// cannot be read), a11y_window_ambiguous.
Result<OpenedWindow> open_target_window(Engine& engine, const WindowKey& target);

// host_denied, target_not_foreground, a11y_app_not_registered, a11y_action_failed,
// a11y_window_ambiguous.
Result<TreeSnapshot> take_snapshot(Engine& engine, const WindowKey& target,
                                   const SnapshotLimits& limits);

// The element a locator names in the opened window: a11y_element_stale or
// a11y_element_ambiguous, as on the Mac (path first, then a bounded search).
Result<std::string> refind_element(AppTree& tree, const std::string& frame,
                                   const NodeLocator& locator);

// The mapped role, or sensitive, of an object of the tree (unreadable objects are).
MappedRole role_of(const CachedItem* item);

}  // namespace qf::atspi
