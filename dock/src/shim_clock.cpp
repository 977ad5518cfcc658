/*
 * Backs ShimClock with the steady clock, read as seconds in a double, and with usleep for the
 * waits.
 */
#include "shim_clock.h"

#include <unistd.h>

#include <chrono>

namespace perchlet {

double SystemShimClock::now_seconds() const {
  const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since_epoch).count();
}

void SystemShimClock::sleep_microseconds(unsigned microseconds) const {
  usleep(microseconds);
}

}  // namespace perchlet
