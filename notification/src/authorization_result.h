// What one authorization query produced, and the names the host sees for the system's
// authorization status values. Plain values only: nothing here touches Node-API or the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollbeck {

// The four values the system's completion handler reports, copied without translation:
// the authorization status and the alert, sound and badge settings (0 not supported,
// 1 disabled, 2 enabled).
struct NotificationSettings {
  std::int64_t authorization_status = 0;
  std::int64_t alert_setting = 0;
  std::int64_t sound_setting = 0;
  std::int64_t badge_setting = 0;
};

// Why a query ended without the system's answer. None means the answer arrived.
enum class QueryFailure { none, no_bundle, no_bundle_proxy, timeout };

struct AuthorizationResult {
  std::string status = "unknown";
  QueryFailure failure = QueryFailure::none;
  std::optional<std::string> bundle_id;  // kept when it was read before a later failure
  std::int64_t alert_setting = 0;
  std::int64_t sound_setting = 0;
  std::int64_t badge_setting = 0;
};

// "not-determined", "denied", "authorized", "provisional" for 0 to 3; "unknown" otherwise.
std::string_view status_name(std::int64_t authorization_status);

// The reason string the host sees; empty for QueryFailure::none.
std::string_view reason_text(QueryFailure failure);

}  // namespace tollbeck
