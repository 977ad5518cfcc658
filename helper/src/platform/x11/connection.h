// The X11 platform's one connection to the display, opened by `open` and kept for the life of
// the process. Two handlers replace Xlib's defaults, which print and end the process:
//
// - the error handler keeps the error in a trap instead: a window can vanish between listing
//   and reading it, which is an error of that request, never a crash. Code that reads another
//   client's windows opens an ErrorTrap, makes its calls, and asks the trap whether any failed.
// - the I/O error handler (the server went away) marks the connection lost, so every later
//   query answers x11_unavailable, and raises SIGHUP, which ends the session through the
//   same stop flag as a hang-up: the answer being written goes out, held input is let go as
//   far as it still can be, and the process exits with status 0, as on every other way out.
#pragma once

#include "platform/x11/xlib.h"
#include "protocol/result.h"

namespace qf::x11 {

// Connects to $DISPLAY once; later calls give the same connection. x11_unavailable without
// $DISPLAY, when the server refuses, or once the connection was lost.
Result<Display*> connection();
// The connection when it is open and alive; nullptr otherwise. Never connects.
Display* open_connection();
bool connection_lost();

// Counts X protocol errors raised while it lives (after the requests made under it have
// reached the server). Traps nest.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Sends what is queued, waits for the server, and tells whether any request failed.
  bool failed();

 private:
  Display* display_;
  unsigned long errors_before_;
};

}  // namespace qf::x11
