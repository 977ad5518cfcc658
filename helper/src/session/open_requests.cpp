#include "session/open_requests.h"

#include "platform/accessibility.h"
#include "platform/desktop_state.h"
#include "platform/input.h"

namespace qf {

Outcome handle_open(Session& session, const Open&) {
  if (!session.hello_done || session.open) return ErrorCode::invalid_state;
  const Result<HostIdentity> host = open_desktop(session.host_pid);
  QF_TRY(host);
  session.open = OpenState{HeldButtons{}, *host};
  return Outcome::success();
}

Outcome handle_a11y_probe(Session&, const A11yProbe&) {
  QF_TRY(probe_accessibility());
  return Outcome::success();
}

void end_open_state(Session& session) {
  release_held_keys(session.held_keys);
  if (!session.open) return;
  release_held_buttons(session.open->held_buttons);
  put_back_switches(*session.switches);
  session.open.reset();
}

}  // namespace qf
