// open, a11y_probe and the end of the open state, driven through the session against the
// stand-in desktop.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/desktop_fixture.h"
#include "support/pointer_desktop.h"

namespace qf::test {
namespace {

using nlohmann::json;

// The host process exits: its pid names no process any more.
void remove_host(standin::Desktop& d) {
  // pid 500 is the host the session runs under (see HostIdentity{500, kHostStartUs} below).
  // Erasing it leaves open with no running host to identify.
  std::erase_if(d.processes, [](const standin::Process& p) { return p.pid == 500; });
}

class OpenRequestsTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(pointer_desktop());
  }
  static standin::Desktop& desk() { return standin::desktop(); }
};

// open is refused before hello. After hello it records the host's pid and start time with no held
// buttons, and a second open is invalid_state again. None of this posts an event.
TEST_F(OpenRequestsTest, OpenNeedsHelloAndHappensOnce) {
  EXPECT_EQ(send(R"({"op":"open","id":1})"), failure(1, "invalid_state"));
  EXPECT_EQ(code_of(send(R"({"op":"hello","id":2,"protocol":1})")), "ok");
  EXPECT_EQ(send(R"({"op":"open","id":3})"), success(3));
  ASSERT_TRUE(session().open.has_value());
  EXPECT_EQ(session().open->host, (HostIdentity{500, kHostStartUs}));
  EXPECT_TRUE(session().open->held_buttons.empty());
  EXPECT_EQ(send(R"({"op":"open","id":4})"), failure(4, "invalid_state"));
  EXPECT_TRUE(events().empty());
}

TEST_F(OpenRequestsTest, RefusedOpenLeavesTheSessionGreetedAndMayBeRepeated) {
  struct Case {
    const char* what;
    void (*break_desktop)(standin::Desktop&);
    const char* code;
  };
  // The paired cases fix the order of checks: permission comes before the host, and the host comes
  // before the display list. So when two things are broken, the earlier check's code is the
  // answer.
  const std::vector<Case> cases = {
      {"no accessibility permission", [](standin::Desktop& d) { d.trusted = false; },
       "macos_accessibility_denied"},
      {"permission missing and the host unknown",
       [](standin::Desktop& d) {
         d.trusted = false;
         remove_host(d);
       },
       "macos_accessibility_denied"},
      {"the host is not running", [](standin::Desktop& d) { remove_host(d); },
       "host_denied"},
      {"the host unknown and no displays",
       [](standin::Desktop& d) {
         remove_host(d);
         d.faults.display_list = true;
       },
       "host_denied"},
      {"the display list fails", [](standin::Desktop& d) { d.faults.display_list = true; },
       "macos_display_unavailable"},
      {"no display is listed", [](standin::Desktop& d) { d.faults.display_count_zero = true; },
       "macos_display_unavailable"},
      {"no event source", [](standin::Desktop& d) { d.faults.event_source = true; },
       "macos_action_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a fresh desktop and session so one case's damage cannot leak into the next.
    // The second load repairs the desktop, and open then succeeds without a new hello, which shows
    // the refusal left the session greeted.
    load_desktop(pointer_desktop());
    start_session();
    ASSERT_EQ(code_of(call("hello", {{"protocol", 1}})), "ok");
    c.break_desktop(desk());
    EXPECT_EQ(code_of(call("open")), c.code);
    EXPECT_FALSE(session().open.has_value());
    load_desktop(pointer_desktop());
    EXPECT_EQ(code_of(call("open")), "ok");
  }
}

TEST_F(OpenRequestsTest, HostPidsThatNameNoHostAreDenied) {
  // None of these pids is in the process table, whether or not it fits a signed 32-bit value, so
  // each open is host_denied.
  for (const uint32_t pid : {2147480000u, 2147483648u, 4294967295u}) {
    SCOPED_TRACE(pid);
    start_session(pid);
    ASSERT_EQ(code_of(call("hello", {{"protocol", 1}})), "ok");
    EXPECT_EQ(code_of(call("open")), "host_denied");
  }
}

// a11y_probe answers before hello without marking hello done. It reports a missing permission as
// macos_accessibility_denied and a system_wide fault as a11y_unavailable. After open it still
// answers ok and leaves the open state in place.
TEST_F(OpenRequestsTest, ProbeAsksThePermissionInAnyStateAndChangesNothing) {
  EXPECT_EQ(send(R"({"op":"a11y_probe","id":1})"), success(1));
  EXPECT_FALSE(session().hello_done);

  desk().trusted = false;
  EXPECT_EQ(send(R"({"op":"a11y_probe","id":2})"), failure(2, "macos_accessibility_denied"));
  desk().trusted = true;
  desk().faults.system_wide = true;
  EXPECT_EQ(send(R"({"op":"a11y_probe","id":3})"), failure(3, "a11y_unavailable"));
  desk().faults.system_wide = false;

  open_session();
  EXPECT_EQ(code_of(call("a11y_probe")), "ok");
  EXPECT_TRUE(session().open.has_value());
}

TEST_F(OpenRequestsTest, EndingTheOpenStateReleasesHeldButtonsAtThePointer) {
  struct Case {
    const char* how;
    bool by_close;
  };
  // Close and teardown behave the same. Each held button comes up at the current pointer (300,
  // 200) as its own event, in the order held: left (type 2, button 0), then middle (type 26,
  // button 2).
  for (const Case& c : {Case{"close", true}, Case{"teardown", false}}) {
    SCOPED_TRACE(c.how);
    standin::clear_posted_events();
    start_session();
    open_session();
    desk().pointer = {300, 200};
    // A click interrupted between press and release, as it would look from outside.
    session().open->held_buttons = {{MouseButton::left}, {MouseButton::middle}};
    if (c.by_close) {
      EXPECT_EQ(code_of(call("close")), "ok");
    } else {
      tear_down_session();
    }
    EXPECT_FALSE(session().open.has_value());
    EXPECT_EQ(events(), json::parse(R"([
      {"seq":1,"type":2,"to":"hid","x":300,"y":200,"button":0,"flags":0},
      {"seq":2,"type":26,"to":"hid","x":300,"y":200,"button":2,"flags":0}])"));
  }
}

// Neither cancel nor pause releases a held button. Only the teardown posts the single left
// release.
TEST_F(OpenRequestsTest, CancelAndPauseKeepHeldButtons) {
  open_session();
  session().open->held_buttons = {{MouseButton::left}};
  EXPECT_EQ(code_of(call("cancel")), "ok");
  EXPECT_EQ(code_of(call("pause")), "ok");
  EXPECT_EQ(session().open->held_buttons, (HeldButtons{{MouseButton::left}}));
  EXPECT_TRUE(events().empty());
  tear_down_session();
  EXPECT_EQ(events().size(), 1u);
}

// With nothing held, teardown posts nothing. With an event fault, the held release cannot be made,
// yet teardown still clears the open state.
TEST_F(OpenRequestsTest, NothingIsPostedWhenNothingIsHeldOrNoEventCanBeMade) {
  open_session();
  tear_down_session();
  EXPECT_TRUE(events().empty());

  start_session();
  open_session();
  session().open->held_buttons = {{MouseButton::left}};
  desk().faults.event = true;
  tear_down_session();
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(session().open.has_value());
}

}  // namespace
}  // namespace qf::test
