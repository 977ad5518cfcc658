// Window list and activation requests: a11y_list_windows lists application windows with
// short-lived ids; a11y_activate brings one to the front, named by id, by unique match, or by
// process and title.
#pragma once

#include "protocol/request.h"
#include "session/outcome.h"
#include "session/session.h"

namespace qf {

Outcome handle_a11y_list_windows(Session& session, const A11yListWindows& request);
Outcome handle_a11y_activate(Session& session, const A11yActivate& request);

}  // namespace qf
