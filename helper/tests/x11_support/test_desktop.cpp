/*
 * One desktop is shared by every test in the program: test_desktop starts it on first use, and a
 * gtest global environment stops it after all tests and fails the run if any program outlived it.
 */
#include "x11_support/test_desktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace qf::test::x11 {
namespace {

std::unique_ptr<PrivateDesktop>& shared_desktop() {
  // Created empty on the first call and kept for the program's life.
  static std::unique_ptr<PrivateDesktop> desktop;
  return desktop;
}

class DesktopTeardown : public ::testing::Environment {
 public:
  void TearDown() override {
    if (shared_desktop()) {
      // stop returns how many processes survived; anything above zero is reported as a failure.
      EXPECT_EQ(shared_desktop()->stop(), 0) << "programs of the test desktop outlived it";
      shared_desktop().reset();
    }
  }
};

// Registered during static initialisation, so the teardown runs however tests use the desktop.
[[maybe_unused]] ::testing::Environment* const teardown =
    ::testing::AddGlobalTestEnvironment(new DesktopTeardown);

}  // namespace

PrivateDesktop* test_desktop() {
  auto& desktop = shared_desktop();
  if (!desktop) {
    desktop = std::make_unique<PrivateDesktop>();
    if (!desktop->start()) {
      ADD_FAILURE() << "the private desktop did not start: " << desktop->why();
      // Destroying the failed desktop runs stop, and the next call tries a fresh start.
      desktop.reset();
      return nullptr;
    }
  }
  return desktop.get();
}

}  // namespace qf::test::x11
