// How much one request may ask of other applications. Each request gets an AccessScope for
// as long as it is answered: a deadline for its accessibility work, and a memory of the
// applications that stopped answering. A platform's accessibility engine consults it before
// every call that messages an application: past the deadline, or for an application whose
// calls have timed out twice in this request, nothing is sent and the call counts as failed,
// as a timeout would. A single timeout changes nothing. Walks over many elements stop a
// little before the deadline (kWrapUpReserveMs), so that the checks after a walk are still
// made. Without a scope (direct calls in tests) nothing is limited and nothing is remembered.
// Applications are known here by pid; how an element leads to its pid is the platform's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>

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
  // Whether any call of this request timed out: only then is an application's pid worth
  // asking for.
  bool any_timeouts() const { return !timeouts_.empty(); }
  // The application timed out twice in this request.
  bool gave_up_on(pid_t pid) const;
  // Counts a timeout of a call to the application.
  void note_timeout(pid_t pid);
  // Takes back the last timeout counted for the application: the call was answered late for
  // a reason of its own, not because the application stopped answering.
  void forgive_timeout(pid_t pid);

  // Why an application was not asked something in this request (the diagnostic log's).
  enum class Skip { unresponsive, out_of_time };
  void note_skipped(pid_t pid);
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

// For listings: whether any time is left.
bool access_time_left();

}  // namespace qf
