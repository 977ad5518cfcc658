/*
 * Both functions clear a pending exception with get-and-clear; throw_plain_error does it first,
 * then throws an Error whose code is null.
 */
#include "js_errors.h"

namespace tollbeck {

void discard_pending_exception(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || !pending) return;
  napi_value dropped = nullptr;
  (void)napi_get_and_clear_last_exception(env, &dropped);
}

void throw_plain_error(napi_env env, const char* message) {
  discard_pending_exception(env);
  (void)napi_throw_error(env, nullptr, message);
}

}  // namespace tollbeck
