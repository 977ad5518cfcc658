// The clock and sleep of the shim, behind one seam so that the connect waits and the
// activation debounce can be tested without real waiting. The system clock is monotonic:
// a wall-clock step backwards must not silence activations.
#pragma once

namespace perchlet {

class ShimClock {
 public:
  virtual ~ShimClock() = default;
  // Seconds on a clock that never goes backwards; only differences are meaningful.
  virtual double now_seconds() const = 0;
  // Waits about `microseconds`; an interruption by a signal may end the wait early.
  virtual void sleep_microseconds(unsigned microseconds) const = 0;
};

// The steady clock of the system and a real sleep.
class SystemShimClock final : public ShimClock {
 public:
  double now_seconds() const override;
  void sleep_microseconds(unsigned microseconds) const override;
};

}  // namespace perchlet
