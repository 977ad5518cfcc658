// The requests that manage the session itself without touching the desktop.
#pragma once

#include "protocol/request.h"
#include "session/outcome.h"
#include "session/session.h"

namespace qf {

Outcome handle_hello(Session& session, const Hello& request);
Outcome handle_cancel(Session& session, const Cancel& request);
Outcome handle_pause(Session& session, const Pause& request);
Outcome handle_close(Session& session, const Close& request);

}  // namespace qf
