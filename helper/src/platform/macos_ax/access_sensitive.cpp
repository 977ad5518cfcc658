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

RoleAndSubrole read_role_and_subrole(AXUIElementRef element) {
  static constexpr std::string_view kNames[] = {"AXRole", "AXSubrole"};
  const AttributeValues values = read_attributes(element, kNames);
  return RoleAndSubrole{values.text(0).value_or("AXUnknown"), values.text(1)};
}

bool is_sensitive(AXUIElementRef element) { return read_role_and_subrole(element).sensitive(); }

}  // namespace qf
