#include "platform/x11/pointer_events.h"

#include "diagnostics/request_counters.h"
#include "platform/pointer_rules.h"
#include "platform/x11/connection.h"

namespace qf::x11 {
namespace {

Status flushed(Display* display, ErrorTrap& trap) {
  if (trap.failed()) return connection_lost() ? ErrorCode::x11_unavailable : ErrorCode::x11_action_failed;
  (void)display;
  return {};
}

}  // namespace

Result<DesktopPoint> pointer_location() {
  auto display = connection();
  QF_TRY(display);
  Window root = None;
  Window child = None;
  int root_x = 0;
  int root_y = 0;
  int window_x = 0;
  int window_y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(*display, DefaultRootWindow(*display), &root, &child, &root_x, &root_y,
                     &window_x, &window_y, &mask) ||
      connection_lost()) {
    return connection_lost() ? ErrorCode::x11_unavailable : ErrorCode::x11_action_failed;
  }
  return DesktopPoint{static_cast<double>(root_x), static_cast<double>(root_y)};
}

bool pointer_arrived(DesktopPoint location, DesktopPoint target) {
  return location.x == target.x && location.y == target.y;
}

Result<DesktopPoint> move_pointer_to(DesktopPoint target) {
  auto display = connection();
  QF_TRY(display);
  ErrorTrap trap(*display);
  XTestFakeMotionEvent(*display, -1, static_cast<int>(target.x), static_cast<int>(target.y),
                       CurrentTime);
  QF_TRY(flushed(*display, trap));
  count_event_posted();
  return settle_pointer([] { return pointer_location(); },
                        [&](DesktopPoint location) { return pointer_arrived(location, target); });
}

unsigned int button_number(MouseButton button) {
  switch (button) {
    case MouseButton::left:
      return 1;
    case MouseButton::middle:
      return 2;
    case MouseButton::right:
      return 3;
  }
  return 1;
}

Status post_button(unsigned int number, bool down) {
  auto display = connection();
  QF_TRY(display);
  ErrorTrap trap(*display);
  if (!XTestFakeButtonEvent(*display, number, down ? True : False, CurrentTime)) {
    return ErrorCode::x11_action_failed;
  }
  QF_TRY(flushed(*display, trap));
  count_event_posted();
  return {};
}

Status post_wheel_step(int vertical, int horizontal) {
  unsigned int number = 0;
  if (vertical != 0) {
    number = vertical > 0 ? 5 : 4;
  } else if (horizontal != 0) {
    number = horizontal > 0 ? 7 : 6;
  } else {
    return {};
  }
  QF_TRY(post_button(number, true));
  return post_button(number, false);
}

}  // namespace qf::x11
