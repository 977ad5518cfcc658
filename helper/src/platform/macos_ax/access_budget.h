// How much one request may ask of other applications. Each request gets an AccessScope for
// as long as it is answered: a deadline for its accessibility work, and a memory of the
// applications that stopped answering. The access layer consults it before every call that
// messages an application: past the deadline, or for an application whose calls have timed
// out twice in this request, nothing is sent and the call counts as failed, as a timeout
// would. A single timeout changes nothing. Walks over many elements ask may_walk_on before
// each element and stop as when their other budgets run out, a little before the deadline, so
// that the checks after a walk are still made. Without a scope (direct calls in tests)
// nothing is limited and nothing is remembered.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "diagnostics/request_counters.h"
#include "platform/frameworks.h"

namespace qf {

// What a walk keeps back from the deadline for the reads that follow it: two messaging
// timeouts.
inline constexpr uint64_t kWrapUpReserveMs = 500;

class AccessBudget {
 public:
  // budget_ms from now; nullopt: no deadline.
  explicit AccessBudget(std::optional<uint64_t> budget_ms);

  // Less than `reserve_ms` left before the deadline.
  bool out_of_time(uint64_t reserve_ms = 0) const;
  // The application of `element` timed out twice in this request.
  bool gave_up_on(AXUIElementRef element) const;
  // Counts a timeout (kAXErrorCannotComplete) of a call on `element`.
  void note_answer(AXUIElementRef element, AXError error);
  // Takes back the last timeout counted for `element`'s application: the call was answered
  // late for a reason of its own, not because the application stopped answering.
  void forgive_timeout(AXUIElementRef element);

  // Why an application was not asked something in this request (the diagnostic log's).
  enum class Skip { unresponsive, out_of_time };
  void note_skipped(AXUIElementRef element);
  const std::map<pid_t, Skip>& skipped() const { return skipped_; }
  const std::map<pid_t, int>& timeouts() const { return timeouts_; }

 private:
  std::optional<timespec> deadline_;
  std::map<pid_t, int> timeouts_;  // by pid
  std::map<pid_t, Skip> skipped_;  // by pid
};

// Installs a fresh budget for one request; the previous one (if any) returns afterwards.
class AccessScope {
 public:
  explicit AccessScope(std::optional<uint64_t> budget_ms);
  ~AccessScope();
  AccessScope(const AccessScope&) = delete;
  AccessScope& operator=(const AccessScope&) = delete;

 private:
  AccessBudget budget_;
  AccessBudget* previous_;
};

// Work that is owed whatever the request's budget says (putting back what this process
// changed in another application): for as long as it lasts, calls are made as outside a
// request, each still bounded by its messaging timeout. The budget returns afterwards.
class OwedAccessScope {
 public:
  OwedAccessScope();
  ~OwedAccessScope();
  OwedAccessScope(const OwedAccessScope&) = delete;
  OwedAccessScope& operator=(const OwedAccessScope&) = delete;

 private:
  AccessBudget* suspended_;
};

// The budget of the request being answered; nullptr outside a request.
AccessBudget* current_access_budget();

// Makes `call`, a call that messages the application of `element`, unless the request's
// budget forbids it. nullopt: nothing was sent.
template <typename Call>
std::optional<AXError> ask(AXUIElementRef element, const Call& call) {
  AccessBudget* budget = current_access_budget();
  if (budget != nullptr && (budget->out_of_time() || budget->gave_up_on(element))) {
    budget->note_skipped(element);
    return std::nullopt;
  }
  count_round_trip();
  const AXError error = call();
  if (budget != nullptr) budget->note_answer(element, error);
  return error;
}

// Takes back, in the request's budget, the last timeout of `element`'s application: the call
// was answered late for a reason of its own (a modal loop, a huge answer), and the
// application went on answering.
void forgive_timeout(AXUIElementRef element);

// For walks: whether `element` may still be visited (time is left beyond the wrap-up reserve
// and its application still answers).
bool may_walk_on(AXUIElementRef element);
// Whether a call on `element` would still be sent with `reserve_ms` to spare: more than that
// is left before the deadline and its application answers.
bool may_ask(AXUIElementRef element, uint64_t reserve_ms = 0);
// For listings: whether any time is left.
bool access_time_left();

}  // namespace qf
