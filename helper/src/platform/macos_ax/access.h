// The accessibility access layer: the one place that reads, writes and operates other
// applications' accessibility elements. Absent attributes, type mismatches and failed calls
// are not errors here: they become absent texts, false, empty lists or absent frames, and the
// caller decides what that means. Every reference obtained is owned by a CFRef and released
// exactly once. Every application element gets the 0.25 s messaging timeout before anything
// else is asked of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cf_ref.h"
#include "platform/frameworks.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

using AXElement = CFRef<AXUIElementRef>;

inline constexpr float kMessagingTimeoutSeconds = 0.25f;

// CFString, CFAttributedString, CFNumber (exact integers as digits, other numbers in the
// shortest form that reads back, "NaN", "inf", "-inf"), CFBoolean ("true"/"false"); anything
// else is absent.
std::optional<std::string> ax_string(CFTypeRef value);
std::optional<std::string> read_text(AXUIElementRef element, std::string_view attribute);
bool read_bool(AXUIElementRef element, std::string_view attribute);
bool has_attribute(AXUIElementRef element, std::string_view attribute);
AXElement read_element(AXUIElementRef element, std::string_view attribute);
std::vector<AXElement> read_elements(AXUIElementRef element, std::string_view attribute);
std::vector<std::string> action_names(AXUIElementRef element);
// The role, "AXUnknown" when it cannot be read.
std::string read_role(AXUIElementRef element);

// ok, or a11y_action_failed. -25202/-25204 with an element whose role can no longer be read
// count as done; -25205 or -25206 for "AXOpen" counts as done.
Status perform_action(AXUIElementRef element, std::string_view action);
Status set_focused(AXUIElementRef element);
Status set_string_value(AXUIElementRef element, std::string_view text);
// Writes kCFBooleanTrue or kCFBooleanFalse; a11y_action_failed when the write fails.
Status write_bool(AXUIElementRef element, std::string_view attribute, bool value);

struct Frame {
  double x = 0, y = 0, width = 0, height = 0;
};
std::optional<Frame> element_frame(AXUIElementRef element);
// Halves away from zero, clamped to the signed 32-bit range; non-finite values give 0.
int32_t round_to_int32(double value);

// Role and subrole, joined by a space and lowercased, contain "secure", "password", "dialog",
// "sheet" or "unknown".
bool is_sensitive(AXUIElementRef element);
// The same test on a role ("AXUnknown" when unreadable) and subrole already read.
bool is_sensitive_role(std::string_view role, const std::optional<std::string>& subrole);

Status probe_accessibility();  // macos_accessibility_denied, a11y_unavailable
Result<AXElement> open_application(int32_t pid);  // a11y_action_failed
// The window element with that window server number: target_not_foreground when none.
Result<AXElement> find_window_element(AXUIElementRef application, uint64_t window_number);
// The window number that _AXUIElementGetWindow reports, when it succeeds and is not 0.
std::optional<uint32_t> window_number_of(AXUIElementRef window);

struct TargetWindow {
  AXElement application;
  AXElement window;
};
// target_not_foreground (no pid, or no such window), host_denied, a11y_action_failed.
Result<TargetWindow> open_target_window(const HostIdentity& host, const WindowKey& target);

}  // namespace qf
