// The activation debounce, on plain numbers: no real waiting.
#include <gtest/gtest.h>

#include "shim_activation.h"

namespace perchlet {
namespace {

TEST(PerchletActivation, RelaysOncePerHalfSecondMeasuredFromTheLastRelay) {
  double last_relay_at = 0;
  EXPECT_TRUE(ShimActivationDue(1000.0, last_relay_at));   // the first one always goes
  EXPECT_FALSE(ShimActivationDue(1000.3, last_relay_at));  // 0.3 s later: swallowed
  EXPECT_FALSE(ShimActivationDue(1000.49, last_relay_at));
  EXPECT_TRUE(ShimActivationDue(1000.6, last_relay_at));   // 0.6 s after the first
  EXPECT_EQ(last_relay_at, 1000.6);
}

TEST(PerchletActivation, SwallowedActivationsDoNotExtendTheWindow) {
  double last_relay_at = 0;
  EXPECT_TRUE(ShimActivationDue(50.0, last_relay_at));
  EXPECT_FALSE(ShimActivationDue(50.25, last_relay_at));
  EXPECT_FALSE(ShimActivationDue(50.45, last_relay_at));
  EXPECT_TRUE(ShimActivationDue(50.5, last_relay_at));  // exactly half a second is enough
}

}  // namespace
}  // namespace perchlet
