// Joining X windows and AT-SPI frames. An accessible frame carries no window number, so a
// frame is matched to an X window by its application's pid (the bus daemon's
// GetConnectionUnixProcessID equals _NET_WM_PID), its rectangle and its title.
//
// Rectangles are also where toolkits differ: GTK 3 reports screen pixels (its frame's extents
// are the client area plus _NET_FRAME_EXTENTS, exactly); GTK 4 reports extents relative to its
// window even when asked for screen coordinates; a scaled toolkit reports logical pixels. The
// frame's rectangle against the X window's tells which, and gives the mapping from reported
// extents to root pixels. When no mapping explains the frame, bounds are left out: never wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/atspi/app_tree.h"
#include "platform/atspi/object_calls.h"
#include "platform/atspi/x_windows.h"
#include "protocol/result.h"

namespace qf::atspi {

struct BoundsMapping {
  bool usable = false;
  int32_t scale = 1;
  int32_t from_x = 0, from_y = 0;  // the frame's reported origin
  int32_t to_x = 0, to_y = 0;      // where it lies in root pixels
  bool identity() const { return usable && scale == 1 && from_x == to_x && from_y == to_y; }
  std::optional<RootRect> to_root(const Extents& extents) const;
};

// How a frame reported as `frame` maps onto the X window `window`; unusable when no way does.
BoundsMapping mapping_for(const Extents& frame, const XWindowFacts& window);

struct MatchedFrame {
  std::string path;
  BoundsMapping mapping;
};

// The frame of `tree` (the application of `window`'s pid) that is `window`: a11y_window_ambiguous
// when several fit equally well, target_not_foreground when none does.
Result<MatchedFrame> match_frame(AppTree& tree, const XWindowFacts& window);

// Whether an AT-SPI role is a top-level window's (frame, window, dialog, alert).
bool is_window_role(uint32_t role);

}  // namespace qf::atspi
