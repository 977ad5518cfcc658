/*
 * Each setter creates a Node-API value, assigns it as a named property and reports success as a
 * bool. build_result_object chains the setters and turns any false into one thrown Error.
 */
#include "result_object.h"

#include <string_view>

#include "js_errors.h"

namespace tollbeck {
namespace {

bool set_string(napi_env env, napi_value object, const char* name, std::string_view text) {
  napi_value value = nullptr;
  return napi_create_string_utf8(env, text.data(), text.size(), &value) == napi_ok &&
         napi_set_named_property(env, object, name, value) == napi_ok;
}

bool set_optional_string(napi_env env, napi_value object, const char* name,
                         const std::optional<std::string>& text) {
  // An absent identifier becomes an explicit null property, so bundleId is present on every object
  // that is built.
  if (text) return set_string(env, object, name, *text);
  napi_value null_value = nullptr;
  return napi_get_null(env, &null_value) == napi_ok &&
         napi_set_named_property(env, object, name, null_value) == napi_ok;
}

bool set_number(napi_env env, napi_value object, const char* name, std::int64_t number) {
  napi_value value = nullptr;
  return napi_create_int64(env, number, &value) == napi_ok &&
         napi_set_named_property(env, object, name, value) == napi_ok;
}

}  // namespace

napi_value build_result_object(napi_env env, const AuthorizationResult& result) {
  napi_value object = nullptr;
  if (napi_create_object(env, &object) != napi_ok) {
    throw_plain_error(env, "tollbeck: napi_create_object failed");
    return nullptr;
  }
  // The && chain stops at the first failed setter and leaves the later properties unset; the
  // half-built object is then dropped in favour of the thrown Error. When the failure is none, no
  // reason property is created at all.
  const bool built =
      set_string(env, object, "status", result.status) &&
      set_optional_string(env, object, "bundleId", result.bundle_id) &&
      set_number(env, object, "alertSetting", result.alert_setting) &&
      set_number(env, object, "soundSetting", result.sound_setting) &&
      set_number(env, object, "badgeSetting", result.badge_setting) &&
      (result.failure == QueryFailure::none ||
       set_string(env, object, "reason", reason_text(result.failure)));
  if (!built) {
    throw_plain_error(env, "tollbeck: building the result object failed");
    return nullptr;
  }
  return object;
}

}  // namespace tollbeck
