/*
 * Adapts the request's AccessBudget, which counts timeouts and skips by process id, to
 * accessibility elements. Each helper finds the element's pid with AXUIElementGetPid and does
 * nothing when no pid can be read. may_ask and forgive_timeout use the request's current budget:
 * with no budget set, may_ask allows every call and forgive_timeout does nothing.
 */
#include "platform/macos_ax/access_budget.h"

namespace qf {
namespace {

std::optional<pid_t> pid_of(AXUIElementRef element) {
  pid_t pid = 0;
  if (element == nullptr || AXUIElementGetPid(element, &pid) != kAXErrorSuccess) {
    return std::nullopt;
  }
  return pid;
}

}  // namespace

bool gave_up_on(const AccessBudget& budget, AXUIElementRef element) {
  if (!budget.any_timeouts()) return false;  // the common case asks for no pid
  const std::optional<pid_t> pid = pid_of(element);
  return pid && budget.gave_up_on(*pid);
}

void note_answer(AccessBudget& budget, AXUIElementRef element, AXError error) {
  // Only kAXErrorCannotComplete counts as a timeout; every other error, success included, leaves
  // the budget as it was.
  if (error != kAXErrorCannotComplete) return;
  if (const std::optional<pid_t> pid = pid_of(element)) budget.note_timeout(*pid);
}

void note_skipped(AccessBudget& budget, AXUIElementRef element) {
  if (const std::optional<pid_t> pid = pid_of(element)) budget.note_skipped(*pid);
}

void forgive_timeout(AXUIElementRef element) {
  AccessBudget* budget = current_access_budget();
  if (budget == nullptr) return;
  if (const std::optional<pid_t> pid = pid_of(element)) budget->forgive_timeout(*pid);
}

bool may_walk_on(AXUIElementRef element) { return may_ask(element, kWrapUpReserveMs); }

bool may_ask(AXUIElementRef element, uint64_t reserve_ms) {
  AccessBudget* budget = current_access_budget();
  if (budget == nullptr ||
      (!budget->out_of_time(reserve_ms) && !gave_up_on(*budget, element))) {
    return true;
  }
  note_skipped(*budget, element);
  return false;
}

}  // namespace qf
