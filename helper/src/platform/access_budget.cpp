/*
 * Keeps the current request's budget behind a function-local static pointer: AccessScope points it
 * at its own budget and restores the pointer it found when destroyed, and OwedAccessScope clears
 * it for its lifetime and then restores it. Scopes must end in reverse order of creation, since
 * each puts back what it saw.
 */
#include "platform/access_budget.h"

#include "platform/clock.h"

namespace qf {
namespace {

AccessBudget*& installed() {
  static AccessBudget* budget = nullptr;
  return budget;
}

bool earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec plus_ms(timespec t, uint64_t ms) {
  t.tv_sec += static_cast<time_t>(ms / 1000);
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  // With a normalized input, both nanosecond parts are below one second, so a single carry is
  // enough.
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

constexpr int kTimeoutsBeforeGivingUp = 2;

}  // namespace

AccessBudget::AccessBudget(std::optional<uint64_t> budget_ms) {
  if (budget_ms) deadline_ = plus_ms(uptime_now(), *budget_ms);
}

bool AccessBudget::out_of_time(uint64_t reserve_ms) const {
  if (!deadline_) return false;
  // With a reserve of 500 and 400 ms left, now+500 is not before the deadline, so out of time;
  // reaching the deadline exactly also counts.
  return !earlier(plus_ms(uptime_now(), reserve_ms), *deadline_);
}

bool AccessBudget::gave_up_on(pid_t pid) const {
  const auto found = timeouts_.find(pid);
  return found != timeouts_.end() && found->second >= kTimeoutsBeforeGivingUp;
}

void AccessBudget::note_timeout(pid_t pid) { timeouts_[pid] += 1; }

void AccessBudget::note_skipped(pid_t pid) {
  // Two timeouts mark the application unresponsive; fewer mean the deadline stopped the call, and
  // a later skip overwrites the reason.
  skipped_[pid] = gave_up_on(pid) ? Skip::unresponsive : Skip::out_of_time;
}

void AccessBudget::forgive_timeout(pid_t pid) {
  const auto found = timeouts_.find(pid);
  // Stops at zero and keeps the entry, so any_timeouts stays true.
  if (found != timeouts_.end() && found->second > 0) found->second -= 1;
}

AccessScope::AccessScope(std::optional<uint64_t> budget_ms)
    : budget_(budget_ms), previous_(installed()) {
  installed() = &budget_;
}

AccessScope::~AccessScope() { installed() = previous_; }

OwedAccessScope::OwedAccessScope() : suspended_(installed()) { installed() = nullptr; }

OwedAccessScope::~OwedAccessScope() { installed() = suspended_; }

AccessBudget* current_access_budget() { return installed(); }

bool access_time_left() {
  const AccessBudget* budget = current_access_budget();
  return budget == nullptr || !budget->out_of_time();
}

}  // namespace qf
