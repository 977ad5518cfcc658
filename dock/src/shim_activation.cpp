/*
 * Relays an activation and records its time unless it falls within the debounce window.
 */
#include "shim_activation.h"

namespace perchlet {

bool ShimActivationDue(double now, double& last_relay_at) {
  if (now - last_relay_at < kActivationDebounceSeconds) return false;
  last_relay_at = now;
  return true;
}

}  // namespace perchlet
