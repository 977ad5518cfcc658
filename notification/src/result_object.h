// Turns an AuthorizationResult into the JavaScript object the host receives. Properties are
// set in this order: status, bundleId (string or null), alertSetting, soundSetting,
// badgeSetting, and reason only when one was recorded. On a Node-API failure it throws a
// plain Error ("tollbeck: napi_create_object failed" or "tollbeck: building the result
// object failed") and returns nullptr.
#pragma once

#include <node_api.h>

#include "authorization_result.h"

namespace tollbeck {

napi_value build_result_object(napi_env env, const AuthorizationResult& result);

}  // namespace tollbeck
