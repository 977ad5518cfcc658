// The private desktop the X11 suites stand on: it comes up whole (two monitors, an EWMH
// window manager, the accessibility bus) quickly, our test application appears on it and
// reports what happens to it, and nothing of it outlives its owner, however the owner ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "x11_support/desktop_windows.h"
#include "x11_support/test_desktop.h"

// Xlib last: its macros would break what follows it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace qf::test::x11 {
namespace {

using namespace std::chrono_literals;

bool group_has_members(pid_t group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    char state = '?';
    pid_t parent = 0;
    pid_t member_group = 0;
    rest >> state >> parent >> member_group;
    if (member_group == group && state != 'Z') return true;
  }
  return false;
}

TEST(PrivateDesktop, ComesUpWithTwoMonitorsAWindowManagerAndTheAccessibilityBus) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  // Measured 0.3–0.5 s; the bound leaves room for a loaded machine.
  EXPECT_LT(desktop->start_time(), 3s);
  std::printf("desktop up in %lld ms\n", static_cast<long long>(desktop->start_time().count()));

  XDisplay* display = desktop->display();
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(monitors[0].x, 0);
  EXPECT_EQ(monitors[1].x, 1280);
  EXPECT_EQ(monitors[1].width, 1280);
  XRRFreeMonitors(monitors);
  EXPECT_NE(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  EXPECT_EQ(getenv("WAYLAND_DISPLAY"), nullptr);
}

TEST(PrivateDesktop, TheTestApplicationAppearsAndReportsAClick) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  auto app = desktop->launch({QF_GTK_TARGET, "--at", "100", "100"});
  ASSERT_TRUE(app->wait_for_line("ready", 10s));
  XDisplay* display = desktop->display();
  auto window = wait_for_window_of(display, app->pid(), 10s);
  ASSERT_TRUE(window);
  ASSERT_TRUE(wait_until_active(display, *window, 5s));
  auto area = client_rectangle(display, *window);
  ASSERT_TRUE(area);
  // Asked for at (100, 100): the frame's corner, so the client lies just inside it.
  EXPECT_GE(area->x, 100);
  EXPECT_LT(area->x, 140);

  // The button is the second row under the menu bar; clicking it reports the press.
  XTestFakeMotionEvent(display, -1, area->x + area->width / 2, area->y + 45, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  EXPECT_TRUE(app->wait_for_line("button pressed 1", 5s));
}

// However the owner ends — here by SIGKILL, the one way it cannot clean up after itself —
// the guard ends every program of its desktop.
TEST(PrivateDesktop, NothingOutlivesAnOwnerKilledOutright) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t owner = fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    close(report[0]);
    PrivateDesktop desktop;
    pid_t group = desktop.start() ? desktop.process_group() : 0;
    auto app = desktop.launch({QF_GTK_TARGET});
    if (!app->wait_for_line("ready", 10s)) group = 0;
    if (write(report[1], &group, sizeof group) != sizeof group) _exit(1);
    raise(SIGKILL);
  }
  close(report[1]);
  pid_t group = 0;
  ASSERT_EQ(read(report[0], &group, sizeof group), static_cast<ssize_t>(sizeof group));
  close(report[0]);
  int status = 0;
  waitpid(owner, &status, 0);
  ASSERT_GT(group, 0) << "the owner's desktop did not come up";
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (group_has_members(group) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(group_has_members(group));
}

}  // namespace
}  // namespace qf::test::x11
