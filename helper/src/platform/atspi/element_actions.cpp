#include "platform/atspi/element_actions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "diagnostics/request_counters.h"
#include "platform/atspi/snapshot.h"
#include "protocol/unicode_text.h"

// Xlib last, and its Status macro undone: qf::Status is meant below.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Status

namespace qf::atspi {
namespace {

constexpr std::string_view kPressNames[] = {"click", "press", "activate", "toggle"};

struct Element {
  OpenedWindow window;
  std::string path;
  const CachedItem* item = nullptr;
  ObjectRef ref() const { return window.tree->ref(path); }
};

Status press(AccessibilityBus& bus, const Element& element) {
  if (!element.item->has(kAction)) return ErrorCode::a11y_action_unsupported;
  const std::optional<int32_t> index = press_action_index(object_actions(bus, element.ref()));
  if (!index) return ErrorCode::a11y_action_unsupported;
  return do_action(bus, element.ref(), *index) ? Status() : ErrorCode::a11y_action_failed;
}

Status show_menu(AccessibilityBus& bus, const Element& element) {
  if (!element.item->has(kAction)) return ErrorCode::a11y_action_unsupported;
  const std::vector<std::string> names = object_actions(bus, element.ref());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = lowercase(names[i]);
    if (name.find("menu") != std::string::npos || name.find("popup") != std::string::npos) {
      return do_action(bus, element.ref(), static_cast<int32_t>(i)) ? Status()
                                                                     : ErrorCode::a11y_action_failed;
    }
  }
  return ErrorCode::a11y_action_unsupported;
}

std::optional<double> parse_number(const std::string& text) {
  const std::string trimmed = trim(text);
  double value = 0;
  const auto [end, error] =
      std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

Status set_value(AccessibilityBus& bus, const Element& element, const std::string& value) {
  // A number for an element with a Value (a spin button, a slider) sets the value itself: its
  // text would wait for the user to confirm it.
  const std::optional<double> number = parse_number(value);
  if (element.item->has(kValue) && number) {
    return set_current_value(bus, element.ref(), *number) ? Status()
                                                          : ErrorCode::a11y_action_failed;
  }
  if (element.item->has(kEditableText)) {
    if (element.item->has(kComponent)) (void)grab_focus(bus, element.ref());
    return set_text_contents(bus, element.ref(), value) ? Status() : ErrorCode::a11y_action_failed;
  }
  return element.item->has(kValue) ? ErrorCode::a11y_action_failed
                                   : ErrorCode::a11y_action_unsupported;
}

Status step_value(AccessibilityBus& bus, const Element& element, int direction) {
  if (!element.item->has(kValue)) return ErrorCode::a11y_action_unsupported;
  const std::optional<ValueRange> range = object_value(bus, element.ref());
  if (!range) return ErrorCode::a11y_action_failed;
  // A Value without a step of its own moves by one.
  const double step = range->step > 0 ? range->step : 1.0;
  double next = range->current + direction * step;
  if (range->maximum > range->minimum) next = std::clamp(next, range->minimum, range->maximum);
  return set_current_value(bus, element.ref(), next) ? Status() : ErrorCode::a11y_action_failed;
}

// The client window that shows the root point, front to back.
std::optional<XWindowFacts> window_at(XDisplay& display, int32_t x, int32_t y) {
  for (uint64_t window : display.windows_front_to_back()) {
    const std::optional<XWindowFacts> facts = display.facts(window);
    if (!facts || facts->minimized) continue;
    const RootRect& r = facts->outer;
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return facts;
  }
  return std::nullopt;
}

Status scroll(Engine& engine, const Element& element, const a11y::Scroll& deltas,
              const EventGuard& before_step) {
  if (!element.item->has(kComponent)) return ErrorCode::a11y_action_failed;
  const std::optional<Extents> extents = object_extents(engine.bus(), element.ref());
  if (!extents) return ErrorCode::a11y_action_failed;
  const std::optional<RootRect> rect = element.window.frame.mapping.to_root(*extents);
  if (!rect) return ErrorCode::a11y_action_failed;
  const int32_t x = rect->x + rect->width / 2;
  const int32_t y = rect->y + rect->height / 2;
  const std::optional<XWindowFacts> under = window_at(engine.display(), x, y);
  if (!under || under->pid != element.window.window.pid) return ErrorCode::target_not_foreground;
  Display* display = engine.display().get();
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    return ErrorCode::x11_action_failed;
  }
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
  // Buttons 4 and 5 scroll up and down, 6 and 7 left and right, one line each. A positive
  // delta scrolls the content up (the wheel turned towards the user), as on the Mac.
  const auto steps = [&](int16_t delta, unsigned positive, unsigned negative) -> Status {
    for (int i = 0; i < std::abs(delta); ++i) {
      QF_TRY(ask(before_step));
      const unsigned button = delta > 0 ? positive : negative;
      if (!XTestFakeButtonEvent(display, button, True, CurrentTime) ||
          !XTestFakeButtonEvent(display, button, False, CurrentTime)) {
        return ErrorCode::x11_action_failed;
      }
      count_event_posted();
      XFlush(display);
    }
    return {};
  };
  QF_TRY(steps(deltas.delta_y, 5, 4));
  QF_TRY(steps(deltas.delta_x, 7, 6));
  XSync(display, False);
  return {};
}

}  // namespace

std::optional<int32_t> press_action_index(const std::vector<std::string>& names) {
  for (std::string_view wanted : kPressNames) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (lowercase(names[i]) == wanted) return static_cast<int32_t>(i);
    }
  }
  return std::nullopt;
}

Status perform_element_action(Engine& engine, const WindowKey& target, const NodeLocator& locator,
                              const A11yAction& action, const EventGuard& before_step) {
  Result<OpenedWindow> opened = open_target_window(engine, target);
  QF_TRY(opened.status());
  Result<std::string> path = refind_element(*opened->tree, opened->frame.path, locator);
  QF_TRY(path.status());
  Element element{std::move(*opened), *path, nullptr};
  element.item = element.window.tree->find(element.path);
  if (element.item == nullptr || element.item->unreadable) return ErrorCode::a11y_action_failed;
  AccessibilityBus& bus = engine.bus();
  if (std::holds_alternative<a11y::Press>(action)) return press(bus, element);
  if (std::holds_alternative<a11y::Focus>(action)) {
    if (!element.item->has(kComponent)) return ErrorCode::a11y_action_failed;
    return grab_focus(bus, element.ref()) ? Status() : ErrorCode::a11y_action_failed;
  }
  if (const auto* set = std::get_if<a11y::SetValue>(&action)) {
    return set_value(bus, element, set->value);
  }
  if (std::holds_alternative<a11y::Increment>(action)) return step_value(bus, element, +1);
  if (std::holds_alternative<a11y::Decrement>(action)) return step_value(bus, element, -1);
  if (std::holds_alternative<a11y::ShowMenu>(action)) return show_menu(bus, element);
  if (std::holds_alternative<a11y::ScrollToVisible>(action)) {
    if (!element.item->has(kComponent)) return ErrorCode::a11y_action_unsupported;
    return scroll_to(bus, element.ref()) ? Status() : ErrorCode::a11y_action_failed;
  }
  return scroll(engine, element, *std::get_if<a11y::Scroll>(&action), before_step);
}

}  // namespace qf::atspi
