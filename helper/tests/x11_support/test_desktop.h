// The test program's desktop: one PrivateDesktop started on first use and ended (and checked
// to leave nothing running) when the program's tests are done. Tests that need a desktop of
// their own (one whose display they kill) make a PrivateDesktop themselves.
#pragma once

#include "x11_support/private_desktop.h"

namespace qf::test::x11 {

// The started desktop; fails the calling test (and returns nullptr) when it cannot start.
PrivateDesktop* test_desktop();

}  // namespace qf::test::x11
