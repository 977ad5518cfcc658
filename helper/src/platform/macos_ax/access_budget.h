// The request's budget (platform/access_budget.h) as the Mac's accessibility engine asks it:
// by element, whose application is found by AXUIElementGetPid. The access layer consults it
// before every call that messages an application; walks over many elements ask may_walk_on
// before each element and stop as when their other budgets run out.
#pragma once

#include <cstdint>
#include <optional>

#include "diagnostics/request_counters.h"
#include "platform/access_budget.h"
#include "platform/frameworks.h"

namespace qf {

// The application of `element` timed out twice in this request.
bool gave_up_on(const AccessBudget& budget, AXUIElementRef element);
// Counts a timeout (kAXErrorCannotComplete) of a call on `element`.
void note_answer(AccessBudget& budget, AXUIElementRef element, AXError error);
// Why `element`'s application was not asked.
void note_skipped(AccessBudget& budget, AXUIElementRef element);

// Makes `call`, a call that messages the application of `element`, unless the request's
// budget forbids it. nullopt: nothing was sent.
template <typename Call>
std::optional<AXError> ask(AXUIElementRef element, const Call& call) {
  AccessBudget* budget = current_access_budget();
  if (budget != nullptr && (budget->out_of_time() || gave_up_on(*budget, element))) {
    note_skipped(*budget, element);
    return std::nullopt;
  }
  count_round_trip();
  const AXError error = call();
  if (budget != nullptr) note_answer(*budget, element, error);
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

}  // namespace qf
