// The accessibility access layer: the one place that reads, writes and operates other
// applications' accessibility elements. Absent attributes, type mismatches and failed calls
// are not errors here: they become absent texts, false, empty lists or absent frames, and the
// caller decides what that means. Every reference obtained is owned by a CFRef and released
// exactly once. Every application element gets the 0.25 s messaging timeout before anything
// else is asked of it. Every call that messages an application goes through the request's
// budget (access_budget.h). Several attributes of one element are read in one round trip
// with read_attributes; single reads and batched ones decode values with the same
// conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/macos/cf_ref.h"
#include "platform/frameworks.h"
#include "platform/macos_ax/access_budget.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

using AXElement = CFRef<AXUIElementRef>;

inline constexpr float kMessagingTimeoutSeconds = 0.25f;

struct Frame {
  double x = 0, y = 0, width = 0, height = 0;
};

// ---------------------------------------------------------------- one value
// CFString, CFAttributedString, CFNumber (exact integers as digits, other numbers in the
// shortest form that reads back, "NaN", "inf", "-inf"), CFBoolean ("true"/"false"); anything
// else is absent.
std::optional<std::string> ax_string(CFTypeRef value);
// True only for kCFBooleanTrue.
bool truth_of(CFTypeRef value);
// The element held, retained; empty for anything but an element.
AXElement element_of(CFTypeRef value);
// The elements of a CFArray, retained, in order; entries that are not elements are left out.
std::vector<AXElement> elements_of(CFTypeRef value);
// The rectangle of an AXFrame value, else the point and size of AXPosition and AXSize values.
std::optional<Frame> frame_of(CFTypeRef frame, CFTypeRef position, CFTypeRef size);
// NULL or kCFNull: what an application may answer for an attribute it does not support.
bool is_absent_value(CFTypeRef value);

// ---------------------------------------------------------------- several attributes at once
// The values of several attributes of one element, read in one round trip
// (AXUIElementCopyMultipleAttributeValues, options 0). A slot is empty (nullptr) when its
// attribute could not be read, and every slot is when the call failed.
class AttributeValues {
 public:
  AttributeValues() = default;
  AttributeValues(CFRef<CFArrayRef> values, std::size_t count);
  // The answer of a call that failed; nullopt: the call was never sent.
  static AttributeValues failed(std::optional<AXError> answer);

  // The call was sent and gave up at the messaging timeout: one slow attribute holds up the
  // answer to all of them, so those that are quick may still be read on their own.
  bool timed_out() const { return failure_ == kAXErrorCannotComplete; }
  // The call was answered.
  bool answered() const { return static_cast<bool>(values_); }

  // The value read for the name at `index`; nullptr when none was.
  CFTypeRef operator[](std::size_t index) const;
  // Whether the element has the attribute at all: false when the call failed or the element
  // answered that it does not support it; true for a value and for any other error (an
  // attribute listed without a readable value).
  bool supports(std::size_t index) const;
  std::optional<std::string> text(std::size_t index) const { return ax_string((*this)[index]); }
  bool truth(std::size_t index) const { return truth_of((*this)[index]); }

 private:
  // As the call gave it, errors included; nullptr for kCFNull, which stands for "unsupported".
  CFTypeRef slot(std::size_t index) const;

  CFRef<CFArrayRef> values_;
  std::size_t count_ = 0;
  std::optional<AXError> failure_;
};
// The names of a batched read as the call takes them. Walks that read the same names of many
// elements make them once.
class AttributeNames {
 public:
  explicit AttributeNames(std::span<const std::string_view> names);
  CFArrayRef get() const { return array_.get(); }
  std::size_t size() const { return size_; }

 private:
  CFRef<CFArrayRef> array_;
  std::size_t size_ = 0;
};
AttributeValues read_attributes(AXUIElementRef element, const AttributeNames& names);
AttributeValues read_attributes(AXUIElementRef element, std::span<const std::string_view> names);

// ---------------------------------------------------------------- large arrays
// For arrays too large to answer within the messaging timeout (the children of a table or
// outline with thousands of rows): the length alone (AXUIElementGetAttributeValueCount), and
// at most `max_count` elements from `index` on (AXUIElementCopyAttributeValues), each in one
// round trip. nullopt when the call failed or was not sent; `answer` then gets the call's
// answer (kAXErrorFailure when nothing was sent).
std::optional<std::size_t> attribute_count(AXUIElementRef element, std::string_view attribute);
std::optional<std::vector<AXElement>> read_element_range(AXUIElementRef element,
                                                         std::string_view attribute,
                                                         std::size_t index,
                                                         std::size_t max_count,
                                                         AXError& answer);

// ---------------------------------------------------------------- one attribute
std::optional<std::string> read_text(AXUIElementRef element, std::string_view attribute);
bool read_bool(AXUIElementRef element, std::string_view attribute);
bool has_attribute(AXUIElementRef element, std::string_view attribute);
AXElement read_element(AXUIElementRef element, std::string_view attribute);
std::vector<AXElement> read_elements(AXUIElementRef element, std::string_view attribute);
std::vector<std::string> action_names(AXUIElementRef element);
// The role, "AXUnknown" when it cannot be read.
std::string read_role(AXUIElementRef element);

// ok, or a11y_action_failed. -25204 from an application that then answers a read of the
// element's role counts as delivered (and as no timeout of the application); -25202/-25204
// with an element that is gone (its role read answers anything but success or -25204) count
// as done; -25205 or -25206 for "AXOpen" counts as done.
Status perform_action(AXUIElementRef element, std::string_view action);
Status set_focused(AXUIElementRef element);
Status set_string_value(AXUIElementRef element, std::string_view text);
// Writes kCFBooleanTrue or kCFBooleanFalse; a11y_action_failed when the write fails.
Status write_bool(AXUIElementRef element, std::string_view attribute, bool value);

// AXFrame, else AXPosition and AXSize, in one round trip.
std::optional<Frame> element_frame(AXUIElementRef element);
// Halves away from zero, clamped to the signed 32-bit range; non-finite values give 0.
int32_t round_to_int32(double value);

// Role and subrole, joined by a space and lowercased, contain "secure", "password", "dialog",
// "sheet" or "unknown"; or the subrole cannot be read. An element whose sensitivity cannot be
// decided is sensitive.
bool is_sensitive(AXUIElementRef element);
// The same test on a role ("AXUnknown" when unreadable) and subrole already read.
bool is_sensitive_role(std::string_view role, const std::optional<std::string>& subrole);
// Role ("AXUnknown" when unreadable or not text) and subrole, read together in one round trip:
// what the sensitivity test needs, and nothing else of the element. Only an element that does
// not support AXSubrole has no subrole; any other failure to read one as text leaves it
// undecided.
struct RoleAndSubrole {
  std::string role;
  std::optional<std::string> subrole;
  bool subrole_unreadable = false;
  bool sensitive() const { return subrole_unreadable || is_sensitive_role(role, subrole); }
};
RoleAndSubrole read_role_and_subrole(AXUIElementRef element);
// The same with the names made once by the caller (role_and_subrole_names()).
RoleAndSubrole read_role_and_subrole(AXUIElementRef element, const AttributeNames& names);
AttributeNames role_and_subrole_names();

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
