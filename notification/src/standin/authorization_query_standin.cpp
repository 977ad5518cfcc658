// The Linux stand-in for the macOS query. It answers from the values tests set (see
// standin_answers.h) and, like the system, runs the completion on a thread of its own after
// the configured delay, so the time limit and answers arriving after it are exercised for real.
//
// The completion thread is detached, as the system's handler thread is out of the caller's
// reach: it owns its share of the handoff and a copy of everything else it touches, and uses
// no global or static object, so it may outlive the call and even still be sleeping when the
// process exits (it then ends with the process). The module is linked so that it is never
// unloaded, which keeps the thread's code mapped for as long as the thread can run.
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "../authorization_query.h"
#include "../query_flow.h"
#include "../time_limit.h"
#include "standin_answers.h"
#include "standin_record.h"

namespace tollbeck {
namespace {

std::atomic<std::uint64_t> queries_started{0};

class StandinQuerySystem final : public QuerySystem {
 public:
  StandinQuerySystem(standin::StandinAnswers answers, std::uint64_t query)
      : answers_(std::move(answers)), query_(query) {}

  std::optional<std::string> main_bundle_identifier() override { return answers_.bundle_id; }

  bool registered_application() override { return standin::registered_application_once(); }

  CenterLookup acquire_center() override {
    // The system's centre raises inside a run-once block for a bundle that is no registered
    // application, and the runtime aborts the process on an exception leaving such a block.
    if (!standin::registered_application_once()) std::abort();
    return answers_.center;
  }

  void request_settings(std::shared_ptr<SettingsHandoff> handoff) override {
    try {
      std::thread([handoff = std::move(handoff), settings = answers_.settings,
                   delay = answers_.completion_delay, record = answers_.record_path,
                   query = query_] {
        std::this_thread::sleep_for(delay);
        handoff->deliver(settings);
        standin::record_completion(record, query);
      }).detach();
    } catch (const std::system_error&) {
      // No thread, no completion: the caller's time limit ends the wait, as it would for a
      // system that never answers.
    }
  }

 private:
  standin::StandinAnswers answers_;
  std::uint64_t query_;
};

}  // namespace

AuthorizationResult query_authorization(double time_limit_ms) {
  const std::uint64_t query = ++queries_started;
  const std::chrono::nanoseconds time_limit = time_limit_duration(time_limit_ms);
  standin::StandinAnswers answers = standin::read_standin_answers();
  standin::record_query(answers.record_path, query, time_limit);
  StandinQuerySystem system(std::move(answers), query);
  return run_query(system, time_limit);
}

}  // namespace tollbeck
