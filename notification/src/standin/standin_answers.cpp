#include "standin_answers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tollbeck::standin {
namespace {

std::optional<std::string> read_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::int64_t read_integer(const char* name, std::int64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(value, &end, 10);
  // Overflow sets errno to ERANGE, and trailing text leaves end short of the terminator, so
  // "12abc" or "99999999999999999999" both give the fallback, while " 7" parses as 7 because
  // strtoll skips leading spaces.
  if (errno != 0 || *end != '\0') return fallback;
  return static_cast<std::int64_t>(parsed);
}

CenterLookup read_center(const char* name) {
  const std::optional<std::string> value = read_text(name);
  // Only the exact text "throws" gives raised; unset or any other value gives found.
  if (value == "throws") return CenterLookup::raised;
  return CenterLookup::found;
}

}  // namespace

StandinAnswers read_standin_answers() {
  StandinAnswers answers;
  answers.bundle_id = read_text("TOLLBECK_STANDIN_BUNDLE_ID");
  answers.center = read_center("TOLLBECK_STANDIN_CENTER");
  answers.settings.authorization_status = read_integer("TOLLBECK_STANDIN_STATUS", 0);
  answers.settings.alert_setting = read_integer("TOLLBECK_STANDIN_ALERT_SETTING", 0);
  answers.settings.sound_setting = read_integer("TOLLBECK_STANDIN_SOUND_SETTING", 0);
  answers.settings.badge_setting = read_integer("TOLLBECK_STANDIN_BADGE_SETTING", 0);
  // At most a day, which keeps the sleep's conversion to nanoseconds far from overflow.
  const std::int64_t delay_ms = read_integer("TOLLBECK_STANDIN_DELAY_MS", 0);
  // Out-of-range delays are clamped, not rejected: -5 becomes 0 and 90000000 becomes 86400000.
  answers.completion_delay =
      std::chrono::milliseconds(std::clamp<std::int64_t>(delay_ms, 0, 86'400'000));
  answers.record_path = read_text("TOLLBECK_STANDIN_RECORD");
  return answers;
}

bool registered_application_once() {
  static const bool registered = read_text("TOLLBECK_STANDIN_BUNDLE") != "unregistered";
  return registered;
}

}  // namespace tollbeck::standin
