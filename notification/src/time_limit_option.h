// Reads the time limit from the arguments of getAuthorizationStatus: the optional first
// argument, an object with an optional number `timeoutMs`. Never raises: whatever is missing,
// of the wrong type or fails on the way (a throwing getter, a proxy) keeps the default, and
// any exception it left pending is dropped.
#pragma once

#include <node_api.h>

namespace tollbeck {

// The effective limit in milliseconds (see time_limit.h).
double read_time_limit_option(napi_env env, napi_callback_info info);

}  // namespace tollbeck
