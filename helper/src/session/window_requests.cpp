#include "session/window_requests.h"

#include "platform/macos/system_state.h"
#include "protocol/geometry.h"

namespace qf {

Outcome handle_a11y_list_windows(Session& session, const A11yListWindows& request) {
  if (request.pid || request.title) {
    QF_TRY(validate_window_query(WindowQuery{request.pid, request.title}));
  }
  if (!session.open) return ErrorCode::invalid_state;
  if (screen_locked()) return ErrorCode::screen_locked;
  return ErrorCode::unsupported;  // the listing follows with the accessibility engine
}

Outcome handle_a11y_activate(Session& session, const A11yActivate& request) {
  const bool unique = request.unique.value_or(false);
  if (request.window_id) {
    if (request.pid || request.title || unique) return ErrorCode::invalid_request;
  } else {
    QF_TRY(validate_window_query(WindowQuery{request.pid, request.title}));
  }
  session.epoch_step();
  if (request.window_id) {
    QF_TRY(lookup_window_id(session.window_registry, *request.window_id, session.now_ms()));
  }
  if (!session.open) return ErrorCode::invalid_state;
  if (screen_locked()) return ErrorCode::screen_locked;
  return ErrorCode::unsupported;  // the activation follows with the accessibility engine
}

}  // namespace qf
