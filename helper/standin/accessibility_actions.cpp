// AXUIElementPerformAction and the built-in effects of an action.
//
// The element's `errors` entry for the action answers first; an action the element does not
// list answers kAXErrorActionUnsupported. AXRaise brings the element's window (its own, or
// the one that contains it) to the front of the window server list. AXPress does what the
// element's `on_press` says: toggle_mark flips AXMenuItemMarkChar between "✓" and "" when the
// element lists that attribute (an item without a mark attribute has nothing to show), then
// raise_window raises that window, then remove takes the element out of the tree so that
// every handle to it answers kAXErrorInvalidUIElement afterwards. Every other listed action
// succeeds without an effect of its own. The action hook runs after an action that took
// effect.
//
// An application answers an action only once it has handled it. A press that opens a menu or
// runs a modal loop (a pop-up button, a button that shows an alert) is handled only when that
// loop ends: the press takes effect at once, but the caller waits out its messaging timeout
// and gets kAXErrorCannotComplete (`press_runs_modal`). The application goes on answering
// other calls meanwhile, as the loop runs on its main thread.
#include <algorithm>
#include <string>
#include <variant>

#include "standin/accessibility_internal.h"
#include "standin/hooks.h"

namespace standin::ax {
namespace {

constexpr const char* kCheckMark = "\u2713";

void toggle_mark(Element& element) {
  auto it = element.attributes.find("AXMenuItemMarkChar");
  if (it == element.attributes.end()) return;
  const auto* mark = std::get_if<std::string>(&it->second);
  bool marked = mark != nullptr && !mark->empty();
  it->second.emplace<std::string>(marked ? "" : kCheckMark);
}

void press(const Resolved& target) {
  const OnPress& on_press = target.element->on_press;
  if (on_press.toggle_mark) toggle_mark(*target.element);
  if (on_press.raise_window) bring_window_to_front(*on_press.raise_window);
  if (on_press.remove) detach(*target.app, target.element);
}

}  // namespace
}  // namespace standin::ax

extern "C" AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action) {
  using namespace standin;
  ax::enter_call();
  auto name = ax::name_of(action);
  if (!name) return kAXErrorIllegalArgument;
  ax::Resolved target;
  if (AXError error = ax::resolve(element, target)) return error;
  if (target.system_wide()) return kAXErrorActionUnsupported;

  const Element& current = *target.element;
  if (auto it = current.errors.find(*name); it != current.errors.end()) return it->second;
  const auto& actions = current.actions;
  if (std::find(actions.begin(), actions.end(), *name) == actions.end())
    return kAXErrorActionUnsupported;

  if (*name == "AXRaise") {
    if (auto number = ax::enclosing_window_number(*target.app, target.element))
      ax::bring_window_to_front(*number);
  } else if (*name == "AXPress") {
    const bool runs_modal = current.press_runs_modal;
    ax::press(target);
    if (runs_modal) {
      run_action_hook(target.element, *name);
      ax::wait_out_timeout(*target.handle);
      return kAXErrorCannotComplete;
    }
  }
  run_action_hook(target.element, *name);
  return kAXErrorSuccess;
}
