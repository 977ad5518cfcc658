#include "platform/atspi/frame_match.h"

#include <atspi/atspi-constants.h>

#include <cstdlib>

namespace qf::atspi {
namespace {

bool near(int32_t a, int32_t b, int32_t slack) { return std::abs(a - b) <= slack; }

// How well a frame fits a window: higher is better; 0 not at all.
enum Fit { kNone = 0, kTitleOnly = 1, kMapped = 2, kMappedWithTitle = 3, kExact = 4 };

}  // namespace

std::optional<RootRect> BoundsMapping::to_root(const Extents& e) const {
  if (!usable || e.width < 0 || e.height < 0) return std::nullopt;
  // GTK 3 keeps closed menus with extents of INT_MIN: nothing real lies there.
  if (e.x <= -1000000 || e.y <= -1000000) return std::nullopt;
  const int64_t x = static_cast<int64_t>(e.x - from_x) * scale + to_x;
  const int64_t y = static_cast<int64_t>(e.y - from_y) * scale + to_y;
  const int64_t w = static_cast<int64_t>(e.width) * scale;
  const int64_t h = static_cast<int64_t>(e.height) * scale;
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX || w > INT32_MAX ||
      h > INT32_MAX) {
    return std::nullopt;
  }
  return RootRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                  static_cast<int32_t>(h)};
}

BoundsMapping mapping_for(const Extents& frame, const XWindowFacts& window) {
  for (const RootRect& reference : {window.outer, window.client}) {
    for (int32_t scale : {1, 2, 3}) {
      if (!near(frame.width * scale, reference.width, scale) ||
          !near(frame.height * scale, reference.height, scale)) {
        continue;
      }
      BoundsMapping mapping{true, scale, frame.x, frame.y, reference.x, reference.y};
      // Unscaled and already in place: the extents are root pixels as they are.
      if (scale == 1 && near(frame.x, reference.x, 1) && near(frame.y, reference.y, 1)) {
        mapping.from_x = mapping.to_x = 0;
        mapping.from_y = mapping.to_y = 0;
      }
      return mapping;
    }
  }
  return {};
}

bool is_window_role(uint32_t role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
         role == ATSPI_ROLE_ALERT;
}

Result<MatchedFrame> match_frame(AppTree& tree, const XWindowFacts& window) {
  int best = kNone;
  int tied = 0;
  MatchedFrame chosen;
  for (const std::string& path : tree.top_levels()) {
    const CachedItem* item = tree.find(path);
    if (item == nullptr || item->unreadable || !is_window_role(item->role)) continue;
    const bool same_title = window.title && item->name == *window.title;
    BoundsMapping mapping;
    if (item->has(kComponent)) {
      if (const std::optional<Extents> extents = tree.extents(path)) {
        mapping = mapping_for(*extents, window);
      }
    }
    int fit = kNone;
    if (mapping.identity()) {
      fit = same_title ? kExact : kMapped;
    } else if (mapping.usable) {
      fit = same_title ? kMappedWithTitle : kMapped;
    } else if (same_title) {
      fit = kTitleOnly;
    }
    if (fit == kNone || fit < best) continue;
    if (fit > best) {
      best = fit;
      tied = 0;
      chosen = MatchedFrame{path, mapping};
    }
    ++tied;
  }
  if (best == kNone) return ErrorCode::target_not_foreground;
  if (tied > 1) return ErrorCode::a11y_window_ambiguous;
  return chosen;
}

}  // namespace qf::atspi
