/*
 * Walks the first argument step by step and gives up with no value at the first step that fails or
 * does not match. effective_time_limit_ms then applies the default and the cap.
 */
#include "time_limit_option.h"

#include <optional>

#include "js_errors.h"
#include "time_limit.h"

namespace tollbeck {
namespace {

std::optional<double> requested_timeout_ms(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1] = {nullptr};
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok || argc < 1) {
    return std::nullopt;
  }
  napi_valuetype type = napi_undefined;
  // A number or string passed directly, or null, is not an object and so keeps the default.
  if (napi_typeof(env, argv[0], &type) != napi_ok || type != napi_object) return std::nullopt;

  bool has_timeout = false;
  if (napi_has_named_property(env, argv[0], "timeoutMs", &has_timeout) != napi_ok ||
      !has_timeout) {
    return std::nullopt;
  }
  napi_value timeout = nullptr;
  if (napi_get_named_property(env, argv[0], "timeoutMs", &timeout) != napi_ok ||
      napi_typeof(env, timeout, &type) != napi_ok || type != napi_number) {
    return std::nullopt;
  }
  double value = 0.0;
  if (napi_get_value_double(env, timeout, &value) != napi_ok) return std::nullopt;
  return value;
}

}  // namespace

double read_time_limit_option(napi_env env, napi_callback_info info) {
  const std::optional<double> requested = requested_timeout_ms(env, info);
  discard_pending_exception(env);
  return effective_time_limit_ms(requested);
}

}  // namespace tollbeck
