// Accessibility snapshot requests: a11y_snapshot issues the tree and its token; capture_window
// checks its tree and target and then refuses, since this platform never captures windows.
#pragma once

#include "protocol/request.h"
#include "session/outcome.h"
#include "session/session.h"

namespace qf {

inline constexpr std::size_t kMaxTreeBytes = 3145728;

Outcome handle_a11y_snapshot(Session& session, const A11ySnapshot& request);
Outcome handle_capture_window(Session& session, const CaptureWindow& request);

}  // namespace qf
