// Accessibility element requests on the last snapshot: a11y_act, a11y_read, a11y_key,
// a11y_type and a11y_menu. All but a11y_read use the tree up, whatever they find.
#pragma once

#include "protocol/request.h"
#include "session/outcome.h"
#include "session/session.h"

namespace qf {

Outcome handle_a11y_act(Session& session, const A11yAct& request);
Outcome handle_a11y_read(Session& session, const A11yRead& request);
Outcome handle_a11y_key(Session& session, const A11yKey& request);
Outcome handle_a11y_type(Session& session, const A11yType& request);
Outcome handle_a11y_menu(Session& session, const A11yMenu& request);

}  // namespace qf
