// How much one request may ask of other applications, as on the Mac: a deadline for the
// request's accessibility work, and strikes against applications that stop answering. Before
// every call to an application the bus asks here: past the deadline, or for an application
// whose calls timed out twice in this request, nothing is sent and the call fails as a timeout
// would. A single timeout changes nothing. Walks ask may_walk_on before each element and stop a
// little before the deadline, so that the checks after a walk are still made. Without an
// installed scope (direct calls in tests) nothing is limited.
//
// Applications are known by their unique bus name while a request runs; the diagnostic log
// wants pids, which the bus resolves when asked (stalled_apps).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qf::atspi {

// What a walk keeps back from the deadline for the reads that follow it: two messaging
// timeouts.
inline constexpr uint64_t kWrapUpReserveMs = 500;
inline constexpr int kTimeoutsBeforeGivingUp = 2;

class CallBudget {
 public:
  explicit CallBudget(std::optional<uint64_t> budget_ms);

  bool out_of_time(uint64_t reserve_ms = 0) const;
  bool gave_up_on(const std::string& app) const;
  void note_timeout(const std::string& app) { timeouts_[app] += 1; }

  enum class Skip { unresponsive, out_of_time };
  void note_skipped(const std::string& app);
  const std::map<std::string, Skip>& skipped() const { return skipped_; }
  const std::map<std::string, int>& timeouts() const { return timeouts_; }

 private:
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::map<std::string, int> timeouts_;  // by unique bus name
  std::map<std::string, Skip> skipped_;
};

// Installs a budget for one request; the previous one returns afterwards.
class CallScope {
 public:
  explicit CallScope(std::optional<uint64_t> budget_ms);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  const CallBudget& budget() const { return budget_; }

 private:
  CallBudget budget_;
  CallBudget* previous_;
};

// Work owed whatever the budget says (putting back what this process switched on): calls are
// made as outside a request, each still bounded by the messaging timeout.
class OwedCallScope {
 public:
  OwedCallScope();
  ~OwedCallScope();
  OwedCallScope(const OwedCallScope&) = delete;
  OwedCallScope& operator=(const OwedCallScope&) = delete;

 private:
  CallBudget* suspended_;
};

CallBudget* current_call_budget();
// Whether a call to `app` would still be sent with `reserve_ms` to spare; notes a skip when not.
bool may_ask(const std::string& app, uint64_t reserve_ms = 0);
// For listings and waits: whether any of the request's time is left.
inline bool time_left() {
  const CallBudget* budget = current_call_budget();
  return budget == nullptr || !budget->out_of_time();
}
inline bool may_walk_on(const std::string& app) { return may_ask(app, kWrapUpReserveMs); }

}  // namespace qf::atspi
