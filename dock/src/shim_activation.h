// The activation debounce: one click on the Dock icon makes the application both active and
// reopened, and the host should hear of it once. An activation less than half a second after
// the last relayed one is not relayed.
#pragma once

namespace perchlet {

inline constexpr double kActivationDebounceSeconds = 0.5;

// True when an activation at `now` (seconds, monotonic) is to be relayed; it then becomes
// `last_relay_at`. `last_relay_at` starts at 0, and the monotonic clock of a running system
// is always well past that.
bool ShimActivationDue(double now, double& last_relay_at);

}  // namespace perchlet
