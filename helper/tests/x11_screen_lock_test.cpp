// The screen lock on X11, decided from the lockers that exist: none (never locked), a
// ScreenSaver service of ours on the private session bus that answers, answers locked, or is
// stopped and answers nothing, a locker's curtain (an override-redirect window over a whole
// monitor), and an xscreensaver that is alive or has left its status behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "platform/desktop_state.h"
#include "x11_support/test_desktop.h"

// Xlib last: its macros would break what follows it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qf::test::x11 {
namespace {

using namespace std::chrono_literals;

class ScreenLock : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = test_desktop();
    ASSERT_NE(desktop_, nullptr);
  }
  void TearDown() override {
    if (locker_) {
      locker_->send_signal(SIGCONT);
      locker_->send_signal(SIGTERM);
      locker_->wait_exit(2s);
    }
    if (curtain_) {
      XDestroyWindow(display(), curtain_);
      XSync(display(), False);
    }
  }
  XDisplay* display() { return desktop_->display(); }

  void start_locker() {
    locker_ = desktop_->launch({QF_SCREENSAVER_STANDIN}, true, true);
    ASSERT_TRUE(locker_->wait_for_line("ready", 10s));
  }
  void tell_locker(const char* state) {
    ASSERT_TRUE(locker_->write_input(std::string(state) + "\n"));
    ASSERT_TRUE(locker_->wait_for_line("state:", 5s));
  }
  // An override-redirect window over the whole left monitor, as a locker draws its curtain.
  void draw_curtain() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    curtain_ = XCreateWindow(display(), DefaultRootWindow(display()), 0, 0, 1280, 1024, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                             &attributes);
    XMapRaised(display(), curtain_);
    XSync(display(), False);
  }

  PrivateDesktop* desktop_ = nullptr;
  std::unique_ptr<SpawnedProcess> locker_;
  XWindow curtain_ = 0;
};

TEST_F(ScreenLock, WithoutAnyLockerTheScreenIsNeverLocked) {
  EXPECT_FALSE(screen_locked());
  // A curtain without a locker is just a big window.
  draw_curtain();
  EXPECT_FALSE(screen_locked());
}

TEST_F(ScreenLock, TheScreenSaverServiceDecidesWhileItAnswers) {
  start_locker();
  EXPECT_FALSE(screen_locked());
  tell_locker("lock");
  EXPECT_TRUE(screen_locked());
  tell_locker("unlock");
  EXPECT_FALSE(screen_locked());
}

TEST_F(ScreenLock, ALockerThatDoesNotAnswerCountsAsLocked) {
  start_locker();
  locker_->send_signal(SIGSTOP);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(screen_locked());
  // It waits for the locker no longer than its timeout (and some scheduling).
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  locker_->send_signal(SIGCONT);
  EXPECT_FALSE(screen_locked());
}

TEST_F(ScreenLock, ACurtainOverAMonitorWhileALockerRunsCountsAsLocked) {
  start_locker();
  draw_curtain();
  EXPECT_TRUE(screen_locked());
}

// xscreensaver keeps its status on the root and leaves it there when it exits: the status
// counts only while its window exists.
TEST_F(ScreenLock, XscreensaverCountsOnlyWhileItIsAlive) {
  XDisplay* d = display();
  const XWindow root = DefaultRootWindow(d);
  const XWindow saver = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  const char version[] = "6.06";
  XChangeProperty(d, saver, XInternAtom(d, "_SCREENSAVER_VERSION", False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(version), 4);
  long status[3] = {static_cast<long>(XInternAtom(d, "LOCK", False)), 0, 0};
  XChangeProperty(d, root, XInternAtom(d, "_SCREENSAVER_STATUS", False), XA_INTEGER, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(status), 3);
  XSync(d, False);
  EXPECT_TRUE(screen_locked());

  status[0] = 0;  // alive, screen showing
  XChangeProperty(d, root, XInternAtom(d, "_SCREENSAVER_STATUS", False), XA_INTEGER, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(status), 3);
  XSync(d, False);
  EXPECT_FALSE(screen_locked());

  status[0] = static_cast<long>(XInternAtom(d, "LOCK", False));
  XChangeProperty(d, root, XInternAtom(d, "_SCREENSAVER_STATUS", False), XA_INTEGER, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(status), 3);
  XDestroyWindow(d, saver);  // exited, its LOCK left behind
  XSync(d, False);
  EXPECT_FALSE(screen_locked());
}

}  // namespace
}  // namespace qf::test::x11
