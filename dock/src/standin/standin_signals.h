// The stand-in shell's view of the application events that AppKit delivers on macOS, taken
// from signals: SIGUSR1 is "the application became active", SIGUSR2 "the application was
// reopened" (a click on the Dock icon of an active application), SIGTERM "the application
// is terminated by other means". The handlers only count and flag, then wake the poll loop
// through a pipe; the loop does the work.
#pragma once

namespace perchlet::standin {

struct PendingSignals {
  int activations = 0;  // became active and reopened, in the order they came
  bool terminate = false;
};

// Installs the handlers and returns the descriptor that becomes readable when a signal
// arrived, or -1 when the pipe cannot be made.
int install_signal_wakeup();

// Empties the wake-up pipe and takes what arrived since the last call.
PendingSignals take_pending_signals();

}  // namespace perchlet::standin
