#include "platform/macos_ax/full_hierarchy.h"

#include "platform/macos_ax/access.h"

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

bool SwitchLedger::expose(AXUIElementRef application,
                                 AccessibilitySwitch manual_accessibility,
                                 AccessibilitySwitch enhanced_user_interface) {
  pid_t pid = 0;
  if (application == nullptr || AXUIElementGetPid(application, &pid) != kAXErrorSuccess) {
    return false;
  }
  // A switch this ledger turned on reads on again, and is left alone.
  const bool manual = turn_on(application, kManualAccessibility, manual_accessibility);
  const bool enhanced = turn_on(application, kEnhancedUserInterface, enhanced_user_interface);
  if (!manual && !enhanced) return false;
  TurnedOn& entry = turned_on_[pid];
  entry.manual_accessibility = entry.manual_accessibility || manual;
  entry.enhanced_user_interface = entry.enhanced_user_interface || enhanced;
  return true;
}

void SwitchLedger::put_back() {
  const OwedAccessScope owed;
  for (const auto& [pid, turned] : turned_on_) {
    const Result<AXElement> application = open_application(pid);
    if (!application.ok()) continue;
    // In the reverse order; a switch that was already on was never touched and stays on.
    if (turned.enhanced_user_interface) {
      (void)write_bool(application->get(), kEnhancedUserInterface, false);
    }
    if (turned.manual_accessibility) {
      (void)write_bool(application->get(), kManualAccessibility, false);
    }
  }
  turned_on_.clear();
}

void SwitchLedgerDeleter::operator()(SwitchLedger* ledger) const noexcept { delete ledger; }

SwitchLedgerHandle make_switch_ledger() { return SwitchLedgerHandle(new SwitchLedger); }

void put_back_switches(SwitchLedger& ledger) { ledger.put_back(); }

}  // namespace qf
