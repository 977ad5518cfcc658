// The window server's list of windows, the foreground window and the window under a point.
#include <limits>

#include "platform/macos/cf_ref.h"
#include "platform/macos/cf_values.h"
#include "platform/macos/system_state.h"

namespace qf {
namespace {

// Windows lower than this are tool strips and bars, not the window the user works in.
constexpr double kMinForegroundHeight = 48;
// Window numbers 0 and 1 are never application windows.
constexpr uint64_t kFirstWindowNumber = 2;

std::optional<WindowServerRow> row_of(CFTypeRef entry) {
  if (!is_cf_type(entry, CFDictionaryGetTypeID())) return std::nullopt;
  const auto dictionary = static_cast<CFDictionaryRef>(entry);
  const std::optional<int64_t> number =
      exact_int64_of(CFDictionaryGetValue(dictionary, kCGWindowNumber));
  const std::optional<int64_t> owner =
      exact_int64_of(CFDictionaryGetValue(dictionary, kCGWindowOwnerPID));
  const std::optional<int64_t> layer =
      exact_int64_of(CFDictionaryGetValue(dictionary, kCGWindowLayer));
  const CFTypeRef bounds_value = CFDictionaryGetValue(dictionary, kCGWindowBounds);
  CGRect bounds{};
  if (!number || !owner || !layer || !is_cf_type(bounds_value, CFDictionaryGetTypeID()) ||
      !CGRectMakeWithDictionaryRepresentation(static_cast<CFDictionaryRef>(bounds_value),
                                              &bounds)) {
    return std::nullopt;
  }
  constexpr int64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
  if (*number < 0 || *number > kMaxU32 || *owner < 0 || *owner > kMaxU32 ||
      *layer < std::numeric_limits<int32_t>::min() ||
      *layer > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return WindowServerRow{bounds.origin.x,
                         bounds.origin.y,
                         bounds.size.width,
                         bounds.size.height,
                         static_cast<uint32_t>(*number),
                         static_cast<uint32_t>(*owner),
                         static_cast<int32_t>(*layer)};
}

bool contains(const WindowServerRow& row, double x, double y) {
  return row.x <= x && x < row.x + row.width && row.y <= y && y < row.y + row.height;
}

}  // namespace

Result<std::vector<WindowServerRow>> window_server_rows(bool on_screen_only) {
  const CGWindowListOption option =
      (on_screen_only ? kCGWindowListOptionOnScreenOnly : kCGWindowListOptionAll) |
      kCGWindowListExcludeDesktopElements;
  const auto list = CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(option, kCGNullWindowID));
  if (!list) return ErrorCode::macos_action_failed;
  std::vector<WindowServerRow> rows;
  const CFIndex count = CFArrayGetCount(list.get());
  for (CFIndex i = 0; i < count; ++i) {
    if (std::optional<WindowServerRow> row = row_of(CFArrayGetValueAtIndex(list.get(), i))) {
      rows.push_back(*row);
    }
  }
  return rows;
}

Result<std::optional<WindowServerRow>> foreground_window_row() {
  auto rows = window_server_rows(true);
  QF_TRY(rows);
  std::vector<const WindowServerRow*> normal;  // the application layer, front to back
  for (const WindowServerRow& row : *rows) {
    if (row.layer == 0 && row.number >= kFirstWindowNumber) normal.push_back(&row);
  }
  if (normal.empty()) return std::optional<WindowServerRow>();
  const WindowServerRow* front = normal.front();
  // A strip in front of its application's own window: the window behind it is the one the
  // user works in.
  if (front->height < kMinForegroundHeight) {
    for (const WindowServerRow* row : normal) {
      if (row->owner_pid == front->owner_pid && row->height >= kMinForegroundHeight) {
        front = row;
        break;
      }
    }
  }
  return std::optional<WindowServerRow>(*front);
}

Result<std::optional<WindowKey>> foreground_window() {
  auto row = foreground_window_row();
  QF_TRY(row);
  if (!*row) return std::optional<WindowKey>();
  return std::optional<WindowKey>(window_key_of(**row));
}

Result<WindowKey> window_at_point(double x, double y) {
  auto rows = window_server_rows(true);
  QF_TRY(rows);
  for (const WindowServerRow& row : *rows) {
    if (row.number >= kFirstWindowNumber && contains(row, x, y)) return window_key_of(row);
  }
  return ErrorCode::target_not_foreground;
}

}  // namespace qf
