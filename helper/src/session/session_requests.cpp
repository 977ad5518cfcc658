#include "session/session_requests.h"

#include "platform/desktop_state.h"
#include "session/open_requests.h"

namespace qf {
namespace {

// cancel and pause: start a new interaction and say whether one was pending.
Outcome cancel_interaction(Session& session) {
  if (!session.hello_done) return ErrorCode::invalid_state;
  const bool pending = session.capture || session.binding || session.tree;
  session.epoch_step();
  return Outcome::success({{"cancelled", pending}});
}

}  // namespace

Outcome handle_hello(Session& session, const Hello& request) {
  if (session.hello_done || session.open) return ErrorCode::invalid_state;
  if (request.protocol != 1) return ErrorCode::unsupported_protocol;
  session.hello_done = true;
  return Outcome::success({
      {"features", {"click", "scroll", "a11y", "keys", "capture", "windows"}},
      {"max_frame_bytes", 65536},
      {"platform", platform_name()},
      {"protocol", 1},
      {"protocol_name", "quillfern.v1"},
  });
}

Outcome handle_cancel(Session& session, const Cancel&) { return cancel_interaction(session); }

Outcome handle_pause(Session& session, const Pause&) { return cancel_interaction(session); }

Outcome handle_close(Session& session, const Close&) {
  if (!session.hello_done) return ErrorCode::invalid_state;
  session.epoch_step();
  end_open_state(session);
  Outcome outcome = Outcome::success();
  outcome.end = true;
  return outcome;
}

}  // namespace qf
