/*
 * Writes the diagnostic log's JSON lines through one process-wide sink pointer, stamping each line
 * with UTC wall time. A RequestLog snapshots the request counters and opens the pending-refusal
 * slot when it is built. record_refusal fills that slot during the request, and finish writes the
 * outcome, the counter differences, the kept refusal and any stalled applications, then empties
 * the slot. The sink and the slot are function-local statics with no locking. With no sink
 * installed, every entry point, including a RequestLog's constructor, returns at once.
 */
#include "diagnostics/diagnostic_log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/refusal.h"
#include "platform/access_budget.h"
#include "platform/clock.h"

#ifndef QF_VERSION
#error "QF_VERSION: the build passes the project's version"
#endif

namespace qf {
namespace {

LogSink*& installed_sink() {
  static LogSink* sink = nullptr;
  return sink;
}

// The refusal kept for the request being logged; present only between a RequestLog's start
// and its finish, so that checks outside a logged request build nothing.
struct PendingRefusal {
  bool logging = false;
  std::optional<nlohmann::json> refusal;
};

PendingRefusal& pending() {
  static PendingRefusal state;
  return state;
}

// Wall-clock time of the line in UTC, to the millisecond: "2026-12-13T04:23:05.123Z".
std::string utc_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  ::gmtime_r(&now.tv_sec, &parts);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  char millis[16];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(now.tv_nsec / 1000000L));
  return std::string(text, length) + millis;
}

// Dereferences the sink without a test, so it is reached only after diagnostic_log_on() has
// returned true.
void write(nlohmann::json line) {
  line["time"] = utc_now();
  installed_sink()->write_line(line.dump());
}

const char* end_name(ProcessEnd end) {
  switch (end) {
    case ProcessEnd::end_of_input: return "end_of_input";
    case ProcessEnd::input_error: return "input_error";
    case ProcessEnd::output_error: return "output_error";
    case ProcessEnd::closed: return "closed";
    case ProcessEnd::signal: return "signal";
    case ProcessEnd::parent_gone: return "parent_gone";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

uint64_t elapsed_us(const timespec& start, const timespec& end) {
  // Seconds and nanoseconds are subtracted separately: 1.9 s to 2.1 s gives 1000000 + (100000000 −
  // 900000000) / 1000 = 200000 µs. A negative result becomes 0.
  const int64_t us = (static_cast<int64_t>(end.tv_sec) - start.tv_sec) * 1000000 +
                     (end.tv_nsec - start.tv_nsec) / 1000;
  return us > 0 ? static_cast<uint64_t>(us) : 0;
}

// The applications that kept this request waiting: each one that timed out or that the
// request stopped asking (after two timeouts, or with its time spent), with its timeouts.
nlohmann::json stalled_applications(const AccessBudget& budget) {
  std::map<pid_t, nlohmann::json> stalled;
  for (const auto& [pid, timeouts] : budget.timeouts()) {
    // The map merges both sources and orders the list by pid. Timeouts {42: 2} and skipped {7:
    // out_of_time} give pid 7 with timeouts 0 first, then pid 42 with skipped null.
    stalled[pid] = {{"pid", pid}, {"timeouts", timeouts}, {"skipped", nullptr}};
  }
  for (const auto& [pid, why] : budget.skipped()) {
    const auto entry =
        stalled.try_emplace(pid, nlohmann::json{{"pid", pid}, {"timeouts", 0}}).first;
    entry->second["skipped"] =
        why == AccessBudget::Skip::unresponsive ? "unresponsive" : "out_of_time";
  }
  nlohmann::json list = nlohmann::json::array();
  for (auto& [pid, entry] : stalled) list.push_back(std::move(entry));
  return list;
}

}  // namespace

void install_diagnostic_log(LogSink* sink) { installed_sink() = sink; }

bool diagnostic_log_on() { return installed_sink() != nullptr; }

void log_start(uint32_t host_pid) {
  if (!diagnostic_log_on()) return;
  write({{"event", "start"},
         {"version", QF_VERSION},
         {"host_pid", host_pid},
         {"pid", static_cast<int64_t>(::getpid())}});
}

void log_exit(ProcessEnd end) {
  if (!diagnostic_log_on()) return;
  write({{"event", "exit"}, {"end", end_name(end)}});
}

void log_frame_error(ErrorCode code) {
  if (!diagnostic_log_on()) return;
  write({{"event", "request"}, {"id", nullptr}, {"op", nullptr}, {"outcome", wire_string(code)}});
}

bool refusal_logging() { return pending().logging; }

void record_refusal(LogKey check, ErrorCode code, RefusalDetail detail) {
  nlohmann::json refusal = detail.members();
  refusal["check"] = check.text();
  refusal["code"] = wire_string(code);
  // Replaces any earlier refusal, so the request's last refusal is the one logged.
  pending().refusal = std::move(refusal);
}

// `op` is kept only as a view, so its characters must outlive this object's finish().
RequestLog::RequestLog(uint64_t id, std::string_view op) {
  if (!diagnostic_log_on()) return;
  active_ = true;
  id_ = id;
  op_ = op;
  started_ = uptime_now();
  counters_at_start_ = request_counters();
  // Opening the slot makes refusal_logging() true, so checks start building their details.
  pending() = PendingRefusal{true, std::nullopt};
}

RequestLog::~RequestLog() {
  // Empties the slot when finish() never ran, so checks after this request build nothing.
  if (active_) pending() = PendingRefusal{};
}

void RequestLog::finish(std::optional<ErrorCode> error) {
  if (!active_) return;
  const RequestCounters& now = request_counters();
  nlohmann::json line = {
      {"event", "request"},
      {"id", id_},
      {"op", op_},
      {"outcome", error ? wire_string(*error) : "ok"},
      {"wall_us", elapsed_us(started_, uptime_now())},
      {"round_trips", now.round_trips - counters_at_start_.round_trips},
      {"events_posted", now.events_posted - counters_at_start_.events_posted}};
  // A refusal recorded on a request that still succeeded is dropped.
  if (error && pending().refusal) line["refusal"] = std::move(*pending().refusal);
  if (const AccessBudget* budget = current_access_budget();
      budget && (!budget->skipped().empty() || !budget->timeouts().empty())) {
    line["stalled_apps"] = stalled_applications(*budget);
  }
  write(std::move(line));
  // With the slot emptied and active_ cleared, neither the destructor nor a second finish() does
  // anything.
  pending() = PendingRefusal{};
  active_ = false;
}

}  // namespace qf
