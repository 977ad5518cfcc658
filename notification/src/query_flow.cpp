/*
 * Runs the checks in order and stops at the first failure. It then hands a shared handoff to the
 * system and waits up to the limit for its answer.
 */
#include "query_flow.h"

namespace tollbeck {

AuthorizationResult run_query(QuerySystem& system, std::chrono::nanoseconds time_limit) {
  AuthorizationResult result;

  std::optional<std::string> bundle_id = system.main_bundle_identifier();
  if (!bundle_id || bundle_id->empty()) {
    result.failure = QueryFailure::no_bundle;
    return result;
  }
  // Stored before the later checks, so a no_bundle_proxy or timeout result still carries the
  // identifier.
  result.bundle_id = std::move(bundle_id);

  if (!system.registered_application()) {
    result.failure = QueryFailure::no_bundle_proxy;
    return result;
  }
  switch (system.acquire_center()) {
    case CenterLookup::found: break;
    case CenterLookup::raised: result.failure = QueryFailure::no_bundle_proxy; return result;
  }

  auto handoff = std::make_shared<SettingsHandoff>();
  system.request_settings(handoff);
  const std::optional<NotificationSettings> answer = handoff->wait_for(time_limit);
  // On timeout our reference is dropped here; a completion still pending keeps its own.
  if (!answer) {
    // On this path the status stays "unknown" and all three settings stay 0.
    result.failure = QueryFailure::timeout;
    return result;
  }

  result.status = status_name(answer->authorization_status);
  result.alert_setting = answer->alert_setting;
  result.sound_setting = answer->sound_setting;
  result.badge_setting = answer->badge_setting;
  return result;
}

}  // namespace tollbeck
