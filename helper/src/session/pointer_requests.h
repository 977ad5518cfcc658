// The pointer road: capture_begin records the desktop and issues a capture token, frame_bind
// ties the host's screenshot to that record and to one display, act clicks or scrolls at a
// point of the image after re-reading the desktop at every step.
#pragma once

#include "protocol/request.h"
#include "session/outcome.h"
#include "session/session.h"

namespace qf {

Outcome handle_capture_begin(Session& session, const CaptureBegin& request);
Outcome handle_frame_bind(Session& session, const FrameBind& request);
Outcome handle_act(Session& session, const Act& request);

}  // namespace qf
