// Performing actions and writing attributes. perform_action is the one place that decides
// which non-zero answers of AXUIElementPerformAction still mean the action took place. An
// action or write that the request's budget kept from being sent has failed.
//
// An action's reply comes only once the application has handled it: a press that opens a
// menu or runs a modal loop is handled only when that loop ends, so the call answers
// kAXErrorCannotComplete at the messaging timeout although the press took effect.
#include "platform/macos/cf_values.h"
#include "platform/macos_ax/access.h"

namespace qf {
namespace {

Status write_value(AXUIElementRef element, std::string_view attribute, CFTypeRef value) {
  if (element == nullptr) return ErrorCode::a11y_action_failed;
  const CFRef<CFStringRef> name = make_cf_string(attribute);
  if (ask(element, [&] { return AXUIElementSetAttributeValue(element, name.get(), value); }) !=
      kAXErrorSuccess) {
    return ErrorCode::a11y_action_failed;
  }
  return {};
}

// How the element's application answers a read of its role right after an action; nullopt
// when the request's budget kept it from being asked.
std::optional<AXError> role_answer(AXUIElementRef element) {
  const CFRef<CFStringRef> name = make_cf_string("AXRole");
  CFRef<CFTypeRef> value;
  return ask(element,
             [&] { return AXUIElementCopyAttributeValue(element, name.get(), value.out()); });
}

}  // namespace

Status perform_action(AXUIElementRef element, std::string_view action) {
  if (element == nullptr) return ErrorCode::a11y_action_failed;
  const CFRef<CFStringRef> name = make_cf_string(action);
  const std::optional<AXError> answer =
      ask(element, [&] { return AXUIElementPerformAction(element, name.get()); });
  if (!answer) return ErrorCode::a11y_action_failed;  // never sent
  const AXError error = *answer;
  if (error == kAXErrorSuccess) return {};
  if (error == kAXErrorInvalidUIElement || error == kAXErrorCannotComplete) {
    const std::optional<AXError> role = role_answer(element);
    if (error == kAXErrorCannotComplete && role == kAXErrorSuccess) {
      // The application answers again: the action was delivered, and its reply is held by
      // the menu tracking or modal loop it started (a pop-up button, a button that runs a
      // sheet or an alert). Not a sign of a hung application.
      forgive_timeout(element);
      return {};
    }
    // A press that closes its own window or menu often answers like this: when the element
    // is gone afterwards, the action did what it was for.
    if (role && *role != kAXErrorSuccess && *role != kAXErrorCannotComplete) return {};
    return ErrorCode::a11y_action_failed;
  }
  // Some applications open documents without declaring the action; they answer that the
  // action (or, from older applications, the attribute) is unsupported.
  if ((error == kAXErrorActionUnsupported || error == kAXErrorAttributeUnsupported) &&
      action == "AXOpen") {
    return {};
  }
  return ErrorCode::a11y_action_failed;
}

Status set_focused(AXUIElementRef element) {
  return write_value(element, "AXFocused", kCFBooleanTrue);
}

Status set_string_value(AXUIElementRef element, std::string_view text) {
  const CFRef<CFStringRef> value = make_cf_string(text);
  return write_value(element, "AXValue", value.get());
}

Status write_bool(AXUIElementRef element, std::string_view attribute, bool value) {
  return write_value(element, attribute, value ? kCFBooleanTrue : kCFBooleanFalse);
}

}  // namespace qf
