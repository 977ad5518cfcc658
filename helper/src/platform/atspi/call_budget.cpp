#include "platform/atspi/call_budget.h"

#include "platform/atspi/bus.h"

namespace qf::atspi {

bool may_ask(AccessibilityBus& bus, const std::string& app, uint64_t reserve_ms) {
  AccessBudget* budget = current_access_budget();
  if (budget == nullptr) return true;
  std::optional<int32_t> pid;
  if (budget->out_of_time(reserve_ms)) {
    pid = bus.pid_of(app);
  } else if (budget->any_timeouts()) {
    pid = bus.pid_of(app);
    if (!pid || !budget->gave_up_on(*pid)) return true;
  } else {
    return true;
  }
  if (pid) budget->note_skipped(*pid);
  return false;
}

void note_timeout(AccessibilityBus& bus, const std::string& app) {
  AccessBudget* budget = current_access_budget();
  if (budget == nullptr) return;
  if (const std::optional<int32_t> pid = bus.pid_of(app)) budget->note_timeout(*pid);
}

}  // namespace qf::atspi
