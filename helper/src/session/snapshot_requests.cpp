#include "session/snapshot_requests.h"

#include "platform/macos/system_state.h"
#include "session/tree_checks.h"
#include "windows/window_rows.h"

namespace qf {

Outcome handle_a11y_snapshot(Session& session, const A11ySnapshot& request) {
  session.epoch_step();
  if (request.expect_window_id) {
    QF_TRY(lookup_window_id(session.window_registry, *request.expect_window_id,
                            session.now_ms()));
  }
  if (!session.open) return ErrorCode::invalid_state;
  if (screen_locked()) return ErrorCode::screen_locked;
  return ErrorCode::unsupported;  // the snapshot follows with the accessibility engine
}

Outcome handle_capture_window(Session& session, const CaptureWindow& request) {
  QF_TRY(tree_check(session, session.tree, request.tree_token));
  if (!session.open) return ErrorCode::invalid_state;
  return ErrorCode::unsupported;  // the target checks follow with the accessibility engine
}

}  // namespace qf
