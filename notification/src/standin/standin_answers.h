// The answers of the Linux stand-in system, set by tests through environment variables and
// read afresh by every query on the calling thread (so a test may change them between calls).
//
//   TOLLBECK_STANDIN_BUNDLE_ID      the main bundle's identifier; unset: the bundle has none
//   TOLLBECK_STANDIN_BUNDLE         "unregistered": the main bundle is no application Launch
//                                   Services knows, and obtaining the centre aborts the process;
//                                   anything else: a registered application. Read once, by the
//                                   first query, as the system's answer is decided once.
//   TOLLBECK_STANDIN_CENTER         "missing" or "throws"; anything else: a centre is there
//   TOLLBECK_STANDIN_STATUS         the reported authorization status (decimal, default 0)
//   TOLLBECK_STANDIN_ALERT_SETTING  the reported alert setting (decimal, default 0)
//   TOLLBECK_STANDIN_SOUND_SETTING  the reported sound setting (decimal, default 0)
//   TOLLBECK_STANDIN_BADGE_SETTING  the reported badge setting (decimal, default 0)
//   TOLLBECK_STANDIN_DELAY_MS       milliseconds before the completion runs (0 to a day)
//   TOLLBECK_STANDIN_RECORD         a file to which each query and completion appends a line
//
// A number that is not a whole decimal signed 64-bit value reads as its default.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "../authorization_result.h"
#include "../query_flow.h"

namespace tollbeck::standin {

struct StandinAnswers {
  std::optional<std::string> bundle_id;
  CenterLookup center = CenterLookup::found;
  NotificationSettings settings;
  std::chrono::milliseconds completion_delay{0};
  std::optional<std::string> record_path;
};

StandinAnswers read_standin_answers();

// TOLLBECK_STANDIN_BUNDLE as the first call found it.
bool registered_application_once();

}  // namespace tollbeck::standin
