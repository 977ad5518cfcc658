#include "platform/atspi/call_budget.h"

namespace qf::atspi {
namespace {

CallBudget*& installed() {
  static CallBudget* budget = nullptr;
  return budget;
}

}  // namespace

CallBudget::CallBudget(std::optional<uint64_t> budget_ms) {
  if (budget_ms) deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(*budget_ms);
}

bool CallBudget::out_of_time(uint64_t reserve_ms) const {
  if (!deadline_) return false;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(reserve_ms) >= *deadline_;
}

bool CallBudget::gave_up_on(const std::string& app) const {
  const auto found = timeouts_.find(app);
  return found != timeouts_.end() && found->second >= kTimeoutsBeforeGivingUp;
}

void CallBudget::note_skipped(const std::string& app) {
  skipped_[app] = gave_up_on(app) ? Skip::unresponsive : Skip::out_of_time;
}

CallScope::CallScope(std::optional<uint64_t> budget_ms) : budget_(budget_ms), previous_(installed()) {
  installed() = &budget_;
}

CallScope::~CallScope() { installed() = previous_; }

OwedCallScope::OwedCallScope() : suspended_(installed()) { installed() = nullptr; }

OwedCallScope::~OwedCallScope() { installed() = suspended_; }

CallBudget* current_call_budget() { return installed(); }

bool may_ask(const std::string& app, uint64_t reserve_ms) {
  CallBudget* budget = current_call_budget();
  if (budget == nullptr || (!budget->out_of_time(reserve_ms) && !budget->gave_up_on(app))) {
    return true;
  }
  budget->note_skipped(app);
  return false;
}

}  // namespace qf::atspi
