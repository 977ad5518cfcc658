/*
 * Maps each ErrorCode to the text sent on the wire by indexing a fixed table with the enumerator's
 * numeric value.
 */
#include "protocol/error_code.h"

#include <array>

namespace qf {
namespace {

// Entry i is the wire text of the enumerator whose value is i, so a new code must be inserted here
// at the same position it takes in the enum.
constexpr std::array<std::string_view, kErrorCodeCount> kWireStrings = {
    "invalid_frame",
    "frame_too_large",
    "invalid_request",
    "unsupported_protocol",
    "invalid_state",
    "wayland_unsupported",
    "x11_environment_invalid",
    "x11_unavailable",
    "xtest_unavailable",
    "binding_invalid",
    "capture_missing",
    "capture_mismatch",
    "capture_expired",
    "binding_missing",
    "binding_mismatch",
    "topology_mismatch",
    "foreground_changed",
    "coordinate_invalid",
    "display_invalid",
    "host_denied",
    "target_not_foreground",
    "action_invalid",
    "x11_action_failed",
    "macos_environment_invalid",
    "macos_accessibility_denied",
    "macos_display_unavailable",
    "screen_locked",
    "macos_action_failed",
    "windows_display_unavailable",
    "windows_action_failed",
    "unsupported",
    "a11y_unavailable",
    "a11y_app_not_registered",
    "capture_failed",
    "a11y_tree_missing",
    "a11y_tree_mismatch",
    "a11y_tree_expired",
    "a11y_element_stale",
    "a11y_element_ambiguous",
    "a11y_action_unsupported",
    "a11y_action_failed",
    "a11y_menu_item_missing",
    "activate_not_found",
    "activate_failed",
    "activate_ambiguous",
    "window_stale",
    "a11y_window_ambiguous",
};

// This catches a table whose length differs from the enum's; it cannot catch two entries that are
// swapped.
static_assert(static_cast<std::size_t>(ErrorCode::a11y_window_ambiguous) + 1 == kErrorCodeCount);

}  // namespace

std::string_view wire_string(ErrorCode code) {
  // There is no lookup or search: the cast value is the index, so the table order alone decides
  // which text a code gets.
  return kWireStrings[static_cast<std::size_t>(code)];
}

}  // namespace qf
