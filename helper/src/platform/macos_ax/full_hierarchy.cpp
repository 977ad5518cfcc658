#include "platform/macos_ax/full_hierarchy.h"

namespace qf {
namespace {

constexpr std::string_view kManualAccessibility = "AXManualAccessibility";
constexpr std::string_view kEnhancedUserInterface = "AXEnhancedUserInterface";

// True when the switch is written on, and so must be put back; even when the write reports
// failure, since a write that timed out may still land.
bool turn_on(AXUIElementRef application, std::string_view attribute, AccessibilitySwitch state) {
  if (!state.listed || state.on) return false;
  (void)write_bool(application, attribute, true);
  return true;
}

}  // namespace

FullHierarchyScope::FullHierarchyScope(AXUIElementRef application,
                                       AccessibilitySwitch manual_accessibility,
                                       AccessibilitySwitch enhanced_user_interface)
    : application_(AXElement::retain(application)) {
  manual_turned_on_ = turn_on(application, kManualAccessibility, manual_accessibility);
  enhanced_turned_on_ = turn_on(application, kEnhancedUserInterface, enhanced_user_interface);
}

FullHierarchyScope::~FullHierarchyScope() {
  // In the reverse order; a switch that was already on was never touched and stays on.
  if (enhanced_turned_on_) (void)write_bool(application_.get(), kEnhancedUserInterface, false);
  if (manual_turned_on_) (void)write_bool(application_.get(), kManualAccessibility, false);
}

}  // namespace qf
