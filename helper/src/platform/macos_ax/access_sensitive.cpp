// Recognising sensitive elements: secure fields, password fields, dialogs, sheets, and
// elements whose role cannot be read. What their sensitivity hides is the caller's decision.
#include <array>

#include "platform/macos_ax/access.h"
#include "protocol/unicode_text.h"

namespace qf {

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
  return RoleAndSubrole{values.text(0).value_or("AXUnknown"), values.text(1)};
}

RoleAndSubrole read_role_and_subrole(AXUIElementRef element) {
  return read_role_and_subrole(element, role_and_subrole_names());
}

bool is_sensitive(AXUIElementRef element) { return read_role_and_subrole(element).sensitive(); }

}  // namespace qf
