// The Node-API entry points of tollbeck: the module exports one function,
// getAuthorizationStatus([options]), which runs the platform query with its time limit on the
// calling thread and returns the result object.
#include <node_api.h>

#include <cstdint>

#include "authorization_query.h"
#include "js_errors.h"
#include "result_object.h"
#include "time_limit_option.h"

static_assert(NAPI_VERSION == 8, "tollbeck is built for Node-API version 8");

namespace tollbeck {
namespace {

napi_value GetAuthorizationStatus(napi_env env, napi_callback_info info) {
  const double time_limit_ms = read_time_limit_option(env, info);
  const AuthorizationResult result = query_authorization(time_limit_ms);
  return build_result_object(env, result);
}

}  // namespace
}  // namespace tollbeck

extern "C" {

NAPI_MODULE_EXPORT std::int32_t node_api_module_get_api_version_v1(void) { return 8; }

NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  napi_value function = nullptr;
  if (napi_create_function(env, "getAuthorizationStatus", NAPI_AUTO_LENGTH,
                           tollbeck::GetAuthorizationStatus, nullptr, &function) != napi_ok) {
    tollbeck::throw_plain_error(env, "tollbeck: napi_create_function failed");
    return nullptr;
  }
  if (napi_set_named_property(env, exports, "getAuthorizationStatus", function) != napi_ok) {
    tollbeck::throw_plain_error(env, "tollbeck: exporting getAuthorizationStatus failed");
    return nullptr;
  }
  return exports;
}

}  // extern "C"
