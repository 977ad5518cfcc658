// Application windows on X11 with AT-SPI: a11y_list_windows and a11y_activate's part of the
// engine. The window manager knows the windows and their stacking (EWMH); AT-SPI knows which
// applications are accessible and their names. A window is listed, under the Mac's rule, when
// it is ordinary, known to the window manager, on the desktop shown (or minimized, when asked
// for), and its process has an application on the accessibility bus with a frame that matches
// it (pid, rectangle, title). Which of several equal frames it is does not matter for a
// listing: that question, a11y_window_ambiguous, belongs to the requests that read the frame.
// Activation asks the window manager (_NET_ACTIVE_WINDOW as a pager, source indication 2) and
// confirms by reading the active window back, within the request's budget.
#pragma once

#include "platform/accessibility.h"
#include "platform/atspi/engine.h"

namespace qf::atspi {

// Applications in the order of their frontmost window, each one's windows front to back;
// truncated when the request's time ran out before every application was asked.
Result<AppWindowList> list_app_windows(Engine& engine, bool include_minimized);

// How often the active window is read back while an activation is confirmed, and for how long
// at most (the Mac's 30 checks 150 ms apart).
inline constexpr uint64_t kActivationPollMs = 5;
inline constexpr uint64_t kActivationWaitMs = 4500;

// window_stale (gone, or another process under its number), host_denied, activate_failed (the
// request could not be sent, or the window was not active in time).
Result<ActivatedWindow> activate_candidate(Engine& engine, const WindowCandidate& candidate);

}  // namespace qf::atspi
