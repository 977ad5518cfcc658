// The desktop-state half of the X11 platform, read in this process from the test's own
// private desktop: displays and their generation, the window in front and the window under a
// point (menus included), windows vanishing while they are read, the lockers, and what `open`
// checks of a desktop it can reach.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/desktop_state.h"
#include "protocol/error_code.h"
#include "x11_support/desktop_windows.h"
#include "x11_support/target_app.h"
#include "x11_support/test_desktop.h"

// Xlib last: its macros would break what follows it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace qf::test::x11 {
namespace {

using namespace std::chrono_literals;

// As `xrandr --delmonitor` and `--setmonitor` do it: the server refuses to change a monitor in
// place.
void set_monitor(XDisplay* display, const char* name, int x, int width) {
  XRRDeleteMonitor(display, DefaultRootWindow(display), XInternAtom(display, name, False));
  XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
  monitor->name = XInternAtom(display, name, False);
  monitor->x = x;
  monitor->y = 0;
  monitor->width = width;
  monitor->height = 1024;
  monitor->mwidth = 338;
  monitor->mheight = 270;
  XRRSetMonitor(display, DefaultRootWindow(display), monitor);
  XRRFreeMonitors(monitor);
  XSync(display, False);
}

std::string code_of(ErrorCode code) { return std::string(wire_string(code)); }

TEST(X11DesktopState, OpensOnTheDesktopAndRefusesAHostThatIsNoProcess) {
  ASSERT_NE(test_desktop(), nullptr);
  auto host = open_desktop(static_cast<uint32_t>(getpid()));
  ASSERT_TRUE(host.ok()) << code_of(host.error());
  EXPECT_EQ(host->pid, getpid());
  EXPECT_GT(host->start_us, 0u);
  auto missing = open_desktop(0x7ffffff0u);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), ErrorCode::host_denied);
  EXPECT_STREQ(platform_name(), "linux-x11");
}

// `xrandr --setmonitor` sends no RandR screen change, only a root ConfigureNotify: the
// generation must still move, and a monitor reaching outside the root is clipped to it (and
// refused by `open`).
TEST(X11DesktopState, DisplaysFollowMonitorChangesAndStayInsideTheRoot) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  auto before = desktop_topology();
  ASSERT_TRUE(before.ok()) << code_of(before.error());
  ASSERT_EQ(before->monitors.size(), 2u);
  EXPECT_EQ(before->monitors[1], (DisplayRect{1280, 0, 1280, 1024}));
  EXPECT_EQ(before->root_width, 2560);
  ASSERT_TRUE(before->generation);
  auto again = desktop_topology();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->generation, before->generation) << "nothing changed between two readings";

  set_monitor(desktop->display(), "RIGHT", 1280, 1600);  // 320 pixels past the root's edge
  std::this_thread::sleep_for(50ms);
  auto after = desktop_topology();
  ASSERT_TRUE(after.ok()) << code_of(after.error());
  ASSERT_EQ(after->monitors.size(), 2u);
  EXPECT_EQ(after->monitors[1], (DisplayRect{1280, 0, 1280, 1024}));
  ASSERT_TRUE(after->generation);
  EXPECT_GT(*after->generation, *before->generation);
  auto refused = open_desktop(static_cast<uint32_t>(getpid()));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), ErrorCode::x11_environment_invalid);

  set_monitor(desktop->display(), "RIGHT", 1280, 1280);
  EXPECT_TRUE(open_desktop(static_cast<uint32_t>(getpid())).ok());
}

TEST(X11DesktopState, TheForegroundAndTheWindowUnderAPointIncludingAnOpenMenu) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  XDisplay* display = desktop->display();
  TargetApp back(*desktop, 60, 60);
  TargetApp front(*desktop, 300, 200);
  ASSERT_TRUE(back.ok() && front.ok());

  auto foreground = foreground_window();
  ASSERT_TRUE(foreground.ok());
  ASSERT_TRUE(*foreground);
  EXPECT_EQ(**foreground, (WindowKey{front.pid(), front.window()}));
  auto snapshot = pointer_desktop_snapshot();
  ASSERT_TRUE(snapshot.ok());
  ASSERT_TRUE(snapshot->foreground_frame);
  auto area = client_rectangle(display, front.window());
  ASSERT_TRUE(area);
  EXPECT_LE(snapshot->foreground_frame->x, area->x);
  EXPECT_GE(snapshot->foreground_frame->width, area->width);

  // The part of the back window that the front one leaves uncovered, the front window, the
  // bare root.
  auto under_back = window_at_desktop_offset(ScreenPoint{80, 80});
  ASSERT_TRUE(under_back.ok());
  EXPECT_EQ(*under_back, (WindowKey{back.pid(), back.window()}));
  auto under_front = window_at_desktop_offset(ScreenPoint{static_cast<int16_t>(area->center_x()),
                                                          static_cast<int16_t>(area->center_y())});
  ASSERT_TRUE(under_front.ok());
  EXPECT_EQ(*under_front, (WindowKey{front.pid(), front.window()}));
  auto bare = window_at_desktop_offset(ScreenPoint{2500, 1000});
  ASSERT_FALSE(bare.ok());
  EXPECT_EQ(bare.error(), ErrorCode::target_not_foreground);

  // Open the File menu: its popup is an override-redirect window nobody lists, and it is what
  // lies under the point below the menu bar.
  XTestFakeMotionEvent(display, -1, area->x + 15, area->y + 10, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  std::optional<WindowKey> popup;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    auto under = window_at_desktop_offset(
        ScreenPoint{static_cast<int16_t>(area->x + 25), static_cast<int16_t>(area->y + 45)});
    if (under.ok() && under->window != front.window()) {
      popup = *under;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(popup) << "the menu never showed over the window";
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, popup->window, &attributes));
  EXPECT_TRUE(attributes.override_redirect);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, 0xff1b), True, CurrentTime);  // Escape
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, 0xff1b), False, CurrentTime);
  XSync(display, False);
}

// Windows vanish between the list and the reading of each one: every answer is a value or a
// code, never Xlib's default handler ending the process.
TEST(X11DesktopState, WindowsVanishingWhileTheyAreReadAreNoCrash) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  std::vector<std::unique_ptr<TargetApp>> apps;
  for (int i = 0; i < 4; ++i) {
    apps.push_back(std::make_unique<TargetApp>(*desktop, 40 + 60 * i, 40 + 40 * i));
  }
  for (auto& app : apps) app->process().send_signal(SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + 400ms;
  int readings = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    (void)pointer_desktop_snapshot();
    (void)window_at_desktop_offset(ScreenPoint{100, 100});
    ++readings;
  }
  EXPECT_GT(readings, 0);
  auto after = foreground_snapshot();
  EXPECT_TRUE(after.ok());
}

}  // namespace
}  // namespace qf::test::x11
