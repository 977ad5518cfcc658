#include "platform/pointer_rules.h"

#include "diagnostics/refusal_details.h"
#include "platform/host_side.h"
#include "protocol/geometry.h"

namespace qf {

Status recheck_pointer_target(const HostIdentity& host, const PointerDesktopState& recorded,
                              uint64_t expected_window) {
  // First: behind a locked screen every other reading describes a desktop nobody sees.
  if (screen_locked()) return ErrorCode::screen_locked;
  auto fresh = pointer_desktop_snapshot();  // the origin takes no part in the comparison
  QF_TRY(fresh);
  QF_TRY(explained(compare_pointer_desktop(recorded, *fresh), "desktop",
                   [&] { return desktop_difference(recorded, *fresh); }));
  auto location = pointer_desktop_location();
  QF_TRY(location);
  auto under_pointer = window_at_point(location->x, location->y);
  QF_TRY(under_pointer);
  if (under_pointer->window != expected_window) {
    return refused(ErrorCode::target_not_foreground, "window_under_pointer", [&] {
      return window_under_point(location->x, location->y, expected_window, *under_pointer);
    });
  }
  auto host_windows = host_window_numbers(host);
  QF_TRY(host_windows);
  return check_pointer_target(host, *under_pointer, fresh->state.foreground, *host_windows);
}

}  // namespace qf
