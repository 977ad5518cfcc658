#include "platform/macos_ax/element_actions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/macos/pointer_events.h"
#include "platform/macos/system_state.h"
#include "platform/macos_ax/access.h"
#include "platform/macos_ax/refind.h"
#include "protocol/variant_visit.h"

namespace qf {
namespace {

// What "press" means for an element, in order of preference.
constexpr std::array<std::string_view, 4> kPressActions{"AXPress", "AXConfirm", "AXPick",
                                                        "AXOpen"};

bool lists(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Nothing is performed or written while the screen is locked: it would act behind the lock
// screen, on a desktop nobody sees.
Status perform_unlocked(AXUIElementRef element, std::string_view action) {
  if (screen_locked()) return ErrorCode::screen_locked;
  return perform_action(element, action);
}

Status focus(AXUIElementRef element) {
  if (screen_locked()) return ErrorCode::screen_locked;
  return set_focused(element);
}

Status perform_listed(AXUIElementRef element, const std::vector<std::string>& names,
                      std::string_view action) {
  if (!lists(names, action)) return ErrorCode::a11y_action_unsupported;
  return perform_unlocked(element, action);
}

Status press(AXUIElementRef element, const std::vector<std::string>& names) {
  for (std::string_view action : kPressActions) {
    if (lists(names, action)) return perform_unlocked(element, action);
  }
  return ErrorCode::a11y_action_unsupported;
}

Status set_value(AXUIElementRef element, const std::string& value) {
  if (!has_attribute(element, "AXValue")) return ErrorCode::a11y_action_unsupported;
  // Many fields take a value only while focused; whether focusing worked is not decisive.
  if (screen_locked()) return ErrorCode::screen_locked;
  (void)set_focused(element);
  if (screen_locked()) return ErrorCode::screen_locked;
  return set_string_value(element, value);
}

bool contains(const WindowServerRow& row, double x, double y) {
  return row.x <= x && x < row.x + row.width && row.y <= y && y < row.y + row.height;
}

// The window that receives wheel events at (x, y) must be the target application's. The
// first ordinary (layer 0) window under the point decides and is the answer; a window of the
// host or of one of its descendants anywhere in front of it, at any layer, would receive the
// events instead, so it refuses too.
Result<uint32_t> window_under(const HostIdentity& host, int32_t target_pid, double x, double y) {
  const Result<std::vector<WindowServerRow>> rows = window_server_rows(true);
  QF_TRY(rows.status());
  for (const WindowServerRow& row : *rows) {
    if (!contains(row, x, y)) continue;
    if (descends_from_host(host, static_cast<int32_t>(row.owner_pid))) {
      return ErrorCode::host_denied;
    }
    if (row.number < 2 || row.layer != 0) continue;
    if (static_cast<int32_t>(row.owner_pid) != target_pid) {
      return ErrorCode::target_not_foreground;
    }
    return row.number;
  }
  return ErrorCode::target_not_foreground;
}

// Before each event of a scroll: the screen unlocked and the caller's guard agreeing.
Status before_event(const EventGuard& guard) {
  if (screen_locked()) return ErrorCode::screen_locked;
  return ask(guard);
}

// Wheel events go to the window under the pointer: it must still be the window checked at
// the centre, with nothing of the host's in front of it.
Status pointer_over(const HostIdentity& host, int32_t target_pid, uint32_t checked) {
  const Result<CGPoint> location = pointer_location();
  QF_TRY(location.status());
  const Result<uint32_t> under = window_under(host, target_pid, location->x, location->y);
  QF_TRY(under.status());
  return *under == checked ? Status() : Status(ErrorCode::target_not_foreground);
}

// A positive delta scrolls with steps of -1, a negative one with steps of +1.
int32_t wheel_step(int16_t delta) { return delta > 0 ? -1 : 1; }

Status scroll(const HostIdentity& host, int32_t target_pid, TargetWindow opened,
              AXElement element, const a11y::Scroll& request, const EventGuard& guard) {
  const std::optional<Frame> frame = element_frame(element.get());
  if (!frame) return ErrorCode::a11y_action_failed;
  const double cx = frame->x + frame->width / 2;
  const double cy = frame->y + frame->height / 2;
  element.reset();
  opened.window.reset();
  opened.application.reset();

  const Result<uint32_t> checked = window_under(host, target_pid, cx, cy);
  QF_TRY(checked.status());
  // A wheel event reaches the window under the pointer, not the one at its location field:
  // the pointer goes to the centre first, as a pointer action moves it.
  QF_TRY(before_event(guard));
  QF_TRY(move_pointer_to(CGPointMake(cx, cy)).status());

  const auto step = [&](int32_t vertical, int32_t horizontal) -> Status {
    QF_TRY(before_event(guard));
    QF_TRY(pointer_over(host, target_pid, *checked));
    return post_scroll_step(vertical, horizontal);
  };
  for (int i = 0; i < std::abs(request.delta_y); ++i) {
    QF_TRY(step(wheel_step(request.delta_y), 0));
  }
  for (int i = 0; i < std::abs(request.delta_x); ++i) {
    QF_TRY(step(0, wheel_step(request.delta_x)));
  }
  return {};
}

}  // namespace

Status perform_element_action(const HostIdentity& host, const WindowKey& target,
                              const NodeLocator& locator, const A11yAction& action,
                              const EventGuard& before_step) {
  Result<TargetWindow> opened = open_target_window(host, target);
  QF_TRY(opened.status());
  Result<AXElement> found = refind_element(opened->window.get(), locator);
  QF_TRY(found.status());
  AXElement element = std::move(found).value();

  if (const auto* request = std::get_if<a11y::Scroll>(&action)) {
    return scroll(host, *target.pid, std::move(opened).value(), std::move(element), *request,
                  before_step);
  }

  const std::vector<std::string> names = action_names(element.get());
  AXUIElementRef ref = element.get();
  return visit_variant(
      [&](const auto& kind) -> Status {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, a11y::Press>) return press(ref, names);
        else if constexpr (std::is_same_v<Kind, a11y::Focus>) return focus(ref);
        else if constexpr (std::is_same_v<Kind, a11y::SetValue>) return set_value(ref, kind.value);
        else if constexpr (std::is_same_v<Kind, a11y::Increment>) return perform_listed(ref, names, "AXIncrement");
        else if constexpr (std::is_same_v<Kind, a11y::Decrement>) return perform_listed(ref, names, "AXDecrement");
        else if constexpr (std::is_same_v<Kind, a11y::ShowMenu>) return perform_listed(ref, names, "AXShowMenu");
        else if constexpr (std::is_same_v<Kind, a11y::ScrollToVisible>) return perform_listed(ref, names, "AXScrollToVisible");
        else return ErrorCode::action_invalid;  // scroll was handled above
      },
      action);
}

}  // namespace qf
