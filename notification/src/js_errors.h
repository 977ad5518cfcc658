// How the module reports a Node-API failure to JavaScript: a plain Error with a fixed
// message and no code. Any exception left pending by the failed call is dropped first, so
// the documented message is the one the caller sees.
#pragma once

#include <node_api.h>

namespace tollbeck {

void throw_plain_error(napi_env env, const char* message);

// Drops an exception left pending by a JavaScript getter or proxy trap that ran during a
// Node-API call, for steps whose failures must not reach the caller.
void discard_pending_exception(napi_env env);

}  // namespace tollbeck
