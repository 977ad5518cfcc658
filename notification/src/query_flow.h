// The steps of one authorization query, in their fixed order, over a small platform seam.
//
// The macOS query (NSBundle, UNUserNotificationCenter) and the Linux stand-in implement
// QuerySystem; run_query owns the order of the checks, the reasons, the shared storage and
// the wait, so both platforms behave alike. run_query reports every failure as a reason
// (it throws only if memory runs out) and never blocks longer than its time limit.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "authorization_result.h"
#include "settings_handoff.h"

namespace tollbeck {

// The system declares the current centre non-null: it is there, or obtaining it raised.
enum class CenterLookup { found, raised };

class QuerySystem {
 public:
  virtual ~QuerySystem() = default;

  // The main bundle's identifier as UTF-8, or nothing when it has none.
  virtual std::optional<std::string> main_bundle_identifier() = 0;

  // Whether the main bundle is an application Launch Services knows at that very place,
  // decided once per process. Only then may the centre be obtained: for any other bundle
  // (unsigned or unregistered, a helper inside another bundle's resources, an executable with
  // an embedded Info.plist) the system raises inside a run-once block, where the runtime
  // aborts the process before any handler of the caller can run.
  virtual bool registered_application() = 0;

  // Obtains the notification centre and keeps it for request_settings. An exception raised
  // by the system while obtaining it is caught here and reported as `raised`.
  virtual CenterLookup acquire_center() = 0;

  // Asks the centre kept by acquire_center for its settings. The completion, on any thread
  // and at any later time, calls handoff->deliver; the handoff pointer it keeps holds the
  // storage alive. Returns without waiting.
  virtual void request_settings(std::shared_ptr<SettingsHandoff> handoff) = 0;
};

AuthorizationResult run_query(QuerySystem& system, std::chrono::nanoseconds time_limit);

}  // namespace tollbeck
