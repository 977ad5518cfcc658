// quillfern on a real X11 desktop, spoken to over its pipes as a host does: the platform's
// name, the environments `open` refuses, a click that lands in our GTK application, clicks
// refused with nothing posted when the window moved or another came in front between the
// binding and the act or when the screen is locked, and a display that dies mid-session.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "x11_support/desktop_windows.h"
#include "x11_support/quillfern_session.h"
#include "x11_support/target_app.h"
#include "x11_support/test_desktop.h"

// Xlib last: its macros would break what follows it.
#include <X11/Xlib.h>

namespace qf::test::x11 {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Pointer {
  int x = 0, y = 0;
  bool operator==(const Pointer&) const = default;
};

Pointer pointer_of(XDisplay* display) {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

// capture_begin and frame_bind of the left monitor, its image at the monitor's own size.
std::string bind_left_monitor(QuillfernSession& quillfern) {
  json captured = quillfern.request({{"op", "capture_begin"}});
  EXPECT_TRUE(captured.value("ok", false)) << captured.dump();
  if (!captured.value("ok", false)) return "";
  const json& topology = captured["result"]["snapshot"]["topology"];
  json bound = quillfern.request(
      {{"op", "frame_bind"},
       {"capture_token", captured["result"]["capture_token"]},
       {"binding_id", "left"},
       {"image", {{"width", 1280}, {"height", 1024}}},
       {"display", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 1024}}},
       {"topology_generation", topology["generation"]}});
  EXPECT_TRUE(bound.value("ok", false)) << bound.dump();
  return topology["generation"].dump();
}

json click_at(QuillfernSession& quillfern, const std::string& generation, const Rectangle& area) {
  return quillfern.request({{"op", "act"},
                            {"binding_id", "left"},
                            {"topology_generation", json::parse(generation)},
                            {"x", area.center_x() / 1280.0},
                            {"y", area.center_y() / 1024.0},
                            {"action", {{"kind", "click"}, {"button", "left"}}}});
}

// What arrives in the application within a moment; a refused click must leave nothing.
bool pressed_soon(TargetApp& app) {
  return app.process().wait_for_line("button pressed", 400ms).has_value();
}

// A click at the application's button that must be refused with `code`: the pointer not even
// moved, and nothing pressed.
void expect_click_refused(QuillfernSession& quillfern, XDisplay* display,
                          const std::string& generation, TargetApp& app, const std::string& code) {
  const std::optional<Rectangle> button = app.place("button");
  ASSERT_TRUE(button);
  const Pointer before = pointer_of(display);
  const json acted = click_at(quillfern, generation, *button);
  EXPECT_EQ(QuillfernSession::code_of(acted), code) << acted.dump();
  EXPECT_EQ(pointer_of(display), before);
  EXPECT_FALSE(pressed_soon(app));
}

TEST(X11Session, HelloNamesThePlatformAndOpenFindsTheHost) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  QuillfernSession quillfern(*desktop);
  json hello = quillfern.request({{"op", "hello"}, {"protocol", 1}});
  EXPECT_EQ(hello["result"]["platform"], "linux-x11");
  EXPECT_EQ(QuillfernSession::code_of(quillfern.request({{"op", "open"}})), "");
  EXPECT_EQ(QuillfernSession::code_of(quillfern.request({{"op", "a11y_probe"}})), "");
  const int status = quillfern.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(desktop->error_output("quillfern"), "");
}

TEST(X11Session, OpenRefusesWaylandAndAMissingDisplay) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    const char* code;
  };
  const Case cases[] = {
      {"a Wayland display beside the X one", {{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland_unsupported"},
      {"a Wayland session", {{"XDG_SESSION_TYPE", "wayland"}}, "wayland_unsupported"},
      {"no display", {{"DISPLAY", std::nullopt}}, "x11_unavailable"},
      {"a display nobody serves", {{"DISPLAY", ":4711"}}, "x11_unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuillfernSession quillfern(*desktop, c.environment);
    EXPECT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), c.code);
    const int status = quillfern.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(desktop->error_output("quillfern"), "");
}

// Desktops short of a piece each: no window manager, no XTEST, no accessibility bus (and no
// session bus to start one on).
TEST(X11Session, OpenRefusesADesktopShortOfAPiece) {
  struct Case {
    const char* name;
    DesktopOptions options;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    const char* code;
  };
  Case cases[] = {
      {"no window manager", {false, true, {}}, {}, "x11_environment_invalid"},
      {"no XTEST", {true, true, {"-extension", "XTEST"}}, {}, "xtest_unavailable"},
      {"no accessibility bus",
       {true, false, {}},
       {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},
       "x11_environment_invalid"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.start(c.options)) << desktop.why();
    QuillfernSession quillfern(desktop, c.environment);
    EXPECT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), c.code);
    const int status = quillfern.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(desktop.error_output("quillfern"), "");
    EXPECT_EQ(desktop.stop(), 0);
  }
}

TEST(X11Session, AClickLandsOnTheButton) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  TargetApp app(*desktop, 200, 150);
  ASSERT_TRUE(app.ok());
  QuillfernSession quillfern(*desktop);
  ASSERT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), "");
  const std::string generation = bind_left_monitor(quillfern);
  auto button = app.place("button");
  ASSERT_TRUE(button);
  json acted = click_at(quillfern, generation, *button);
  EXPECT_EQ(acted["result"]["committed"], true) << acted.dump();
  EXPECT_TRUE(app.process().wait_for_line("button pressed 1", 5s));
}

// Between the binding and the act, the bound window moves, or another window comes in front:
// the act is refused before anything is posted (the pointer has not even moved).
TEST(X11Session, AWindowMovedOrRaisedAfterTheBindingIsRefusedWithNothingPosted) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  XDisplay* display = desktop->display();
  TargetApp other(*desktop, 700, 300, "Other");
  TargetApp app(*desktop, 200, 150);
  ASSERT_TRUE(other.ok() && app.ok());
  QuillfernSession quillfern(*desktop);
  ASSERT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), "");

  {
    SCOPED_TRACE("moved");
    const std::string generation = bind_left_monitor(quillfern);
    ASSERT_TRUE(move_window(display, app.window(), 260, 180, 5s));
    expect_click_refused(quillfern, display, generation, app, "foreground_changed");
  }
  {
    SCOPED_TRACE("another window raised");
    const std::string generation = bind_left_monitor(quillfern);
    request_activation(display, other.window());
    ASSERT_TRUE(wait_until_active(display, other.window(), 5s));
    expect_click_refused(quillfern, display, generation, app, "foreground_changed");
    EXPECT_FALSE(pressed_soon(other));
  }
}

TEST(X11Session, ALockedScreenRefusesTheClickWithNothingPosted) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  TargetApp app(*desktop, 200, 150);
  ASSERT_TRUE(app.ok());
  auto locker = desktop->launch({QF_SCREENSAVER_STANDIN}, true, true);
  ASSERT_TRUE(locker->wait_for_line("ready", 10s));
  QuillfernSession quillfern(*desktop);
  ASSERT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), "");
  const std::string generation = bind_left_monitor(quillfern);
  ASSERT_TRUE(locker->write_input("lock\n"));
  ASSERT_TRUE(locker->wait_for_line("state: locked", 5s));
  expect_click_refused(quillfern, desktop->display(), generation, app, "screen_locked");
  locker->send_signal(SIGTERM);
}

// The display goes away under an open session: quillfern ends as on a hang-up, with status 0
// and nothing on standard error, instead of Xlib's exit.
TEST(X11Session, ADisplayThatDiesEndsTheSessionCleanly) {
  PrivateDesktop desktop;
  ASSERT_TRUE(desktop.start()) << desktop.why();
  TargetApp app(desktop, 200, 150);
  ASSERT_TRUE(app.ok());
  QuillfernSession quillfern(desktop);
  ASSERT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), "");
  json captured = quillfern.request({{"op", "capture_begin"}});
  ASSERT_TRUE(captured.value("ok", false)) << captured.dump();
  desktop.kill_display();
  json answer = quillfern.request({{"op", "capture_begin"}}, 5s);
  if (!answer.is_null()) {
    EXPECT_EQ(QuillfernSession::code_of(answer), "x11_unavailable");
  }
  const int status = quillfern.process().wait_exit(5s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(desktop.error_output("quillfern"), "");
  EXPECT_EQ(desktop.stop(), 0);
}

}  // namespace
}  // namespace qf::test::x11
