// Recognising sensitive elements: secure fields, password fields, dialogs, sheets, and
// elements whose role or subrole cannot be read. What their sensitivity hides is the caller's
// decision.
#include <array>

#include "platform/macos/cf_values.h"
#include "platform/macos_ax/access.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

// A role or subrole is a name, so only text reads as one: a number or a truth value in its
// place says nothing of what the element is.
std::optional<std::string> name_of(CFTypeRef value) {
  const bool text = is_cf_type(value, CFStringGetTypeID()) ||
                    is_cf_type(value, CFAttributedStringGetTypeID());
  return text ? ax_string(value) : std::nullopt;
}

}  // namespace

bool is_sensitive_role(std::string_view role, const std::optional<std::string>& subrole) {
  std::string joined(role);
  joined += ' ';
  if (subrole) joined += *subrole;
  const std::string lowered = lowercase(joined);
  static constexpr std::array<std::string_view, 5> kMarkers = {"secure", "password", "dialog",
                                                               "sheet", "unknown"};
  for (std::string_view marker : kMarkers) {
    if (lowered.find(marker) != std::string::npos) return true;
  }
  return false;
}

AttributeNames role_and_subrole_names() {
  static constexpr std::string_view kNames[] = {"AXRole", "AXSubrole"};
  return AttributeNames(kNames);
}

RoleAndSubrole read_role_and_subrole(AXUIElementRef element, const AttributeNames& names) {
  const AttributeValues values = read_attributes(element, names);
  RoleAndSubrole identity{name_of(values[0]).value_or("AXUnknown"), name_of(values[1])};
  // A subrole that is there but does not read (no value, a timeout, not text) may be the one
  // that marks a secure field: the element cannot be shown as harmless.
  identity.subrole_unreadable = !identity.subrole && values.supports(1);
  return identity;
}

RoleAndSubrole read_role_and_subrole(AXUIElementRef element) {
  return read_role_and_subrole(element, role_and_subrole_names());
}

bool is_sensitive(AXUIElementRef element) { return read_role_and_subrole(element).sensitive(); }

}  // namespace qf
