// Opening the session: the accessibility permission, the host's identity, and the check that
// displays can be listed and events created; ending the open state (close and teardown); and
// a11y_probe, which asks the permission question without opening anything.
#pragma once

#include "protocol/request.h"
#include "session/outcome.h"
#include "session/session.h"

namespace qf {

Outcome handle_open(Session& session, const Open& request);
Outcome handle_a11y_probe(Session& session, const A11yProbe& request);
// Releases the held buttons of an open session, puts back the accessibility switches it
// turned on, and makes it not open. Writes nothing.
void end_open_state(Session& session);

}  // namespace qf
