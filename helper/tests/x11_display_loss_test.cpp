// A display that goes away mid-session: Xlib's own handling would end the process on the
// spot. The platform instead answers x11_unavailable from then on and raises SIGHUP, which the
// session treats as a hang-up (finish the answer, let go, exit 0).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/desktop_state.h"
#include "x11_support/test_desktop.h"

namespace qf::test::x11 {
namespace {

volatile sig_atomic_t g_hangups = 0;
void count_hangup(int) { g_hangups = g_hangups + 1; }

TEST(X11DisplayLoss, TheSessionIsToldAndEveryQueryAnswersUnavailable) {
  struct sigaction action {};
  action.sa_handler = count_hangup;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGHUP, &action, nullptr), 0);
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  ASSERT_TRUE(open_desktop(static_cast<uint32_t>(getpid())).ok());
  ASSERT_TRUE(desktop_topology().ok());

  desktop->kill_display();
  auto topology = desktop_topology();
  ASSERT_FALSE(topology.ok());
  EXPECT_EQ(topology.error(), ErrorCode::x11_unavailable);
  EXPECT_EQ(g_hangups, 1);
  auto foreground = foreground_snapshot();
  ASSERT_FALSE(foreground.ok());
  EXPECT_EQ(foreground.error(), ErrorCode::x11_unavailable);
  auto under = window_at_desktop_offset(ScreenPoint{10, 10});
  ASSERT_FALSE(under.ok());
  EXPECT_EQ(under.error(), ErrorCode::x11_unavailable);
  auto reopened = open_desktop(static_cast<uint32_t>(getpid()));
  ASSERT_FALSE(reopened.ok());
  EXPECT_EQ(reopened.error(), ErrorCode::x11_unavailable);
  (void)screen_locked();  // answers, whatever it decides
  EXPECT_EQ(g_hangups, 1) << "the hang-up is told once";
}

}  // namespace
}  // namespace qf::test::x11
