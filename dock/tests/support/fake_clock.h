// A clock for the core tests: time moves only when a test or a sleep moves it, and every
// sleep is recorded. A hook may run on each sleep, to change the world between attempts.
#pragma once

#include <functional>
#include <vector>

#include "shim_clock.h"

namespace perchlet::testing {

class FakeShimClock final : public ShimClock {
 public:
  double now_seconds() const override { return now_; }
  void sleep_microseconds(unsigned microseconds) const override {
    sleeps_.push_back(microseconds);
    now_ += microseconds / 1e6;
    if (on_sleep_) on_sleep_(sleeps_.size());
  }

  void set_now(double now) { now_ = now; }
  const std::vector<unsigned>& sleeps() const { return sleeps_; }
  // Called after each sleep with the number of sleeps so far.
  void on_sleep(std::function<void(std::size_t)> hook) { on_sleep_ = std::move(hook); }

 private:
  mutable double now_ = 1000.0;
  mutable std::vector<unsigned> sleeps_;
  std::function<void(std::size_t)> on_sleep_;
};

}  // namespace perchlet::testing
