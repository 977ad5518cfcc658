// capture_begin, frame_bind and act driven through the session against the stand-in desktop:
// exact responses, the exact event log, and the order of the checks on the way.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/desktop_fixture.h"
#include "support/pointer_desktop.h"

namespace qf::test {
namespace {

using nlohmann::json;

// Expected log entry for a mouse event posted to the HID tap with no flags. In the cases below,
// type 5 is the move, type 1/2 are the left press and release with button 0, type 3/4 the right
// ones with button 1, and type 25/26 the middle ones with button 2.
json mouse_event(uint64_t seq, int type, double x, double y, int button) {
  return {{"seq", seq}, {"type", type}, {"to", "hid"}, {"x", x},
          {"y", y},     {"button", button}, {"flags", 0}};
}

// A wheel event goes to the window under the pointer: Notes' window 41 in these tests.
json wheel_event(uint64_t seq, double x, double y, int vertical, int horizontal) {
  // The wheel pair is {vertical, horizontal}, one step per event.
  return {{"seq", seq}, {"type", 22},  {"to", "hid"}, {"x", x}, {"y", y},
          {"flags", 0}, {"wheel", {vertical, horizontal}}, {"window", 41}};
}

// Defaults to the single 1440 x 900 display at the origin that pointer_desktop reports in its
// snapshot.
json whole_display(int x = 0, int y = 0, int width = 1440, int height = 900) {
  return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

class PointerRequestsTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(pointer_desktop());
  }

  json capture() { return call("capture_begin"); }

  // The image defaults to the display's size in points. binding_id b1 and generation 7 match what
  // act sends.
  json frame_bind(const json& token, json display = whole_display(), json image = nullptr) {
    if (image.is_null()) image = {{"width", display["width"]}, {"height", display["height"]}};
    return call("frame_bind", {{"capture_token", token},
                               {"binding_id", "b1"},
                               {"image", image},
                               {"display", display},
                               {"topology_generation", 7}});
  }

  // capture_begin and frame_bind of one display; both must succeed.
  void bind(json display = whole_display()) {
    // A failed ASSERT returns only from this helper; the calling test carries on with whatever
    // binding state is left.
    const json captured = capture();
    ASSERT_EQ(code_of(captured), "ok") << captured.dump();
    const json bound = frame_bind(captured["result"]["capture_token"], display);
    ASSERT_EQ(code_of(bound), "ok") << bound.dump();
  }

  json act(double x, double y, json action) {
    return call("act", {{"binding_id", "b1"},
                        {"topology_generation", 7},
                        {"x", x},
                        {"y", y},
                        {"action", std::move(action)}});
  }
  json click(double x, double y, const char* button = "left") {
    return act(x, y, {{"kind", "click"}, {"button", button}});
  }
  json scroll(double x, double y, int delta_x, int delta_y) {
    return act(x, y, {{"kind", "scroll"}, {"delta_x", delta_x}, {"delta_y", delta_y}});
  }

  // Valid only after open_session, since it dereferences the open state.
  const HeldButtons& held() { return session().open->held_buttons; }
};

// The fraction of a 1440 x 900 display that maps onto the point (x, y).
double u_of(int x) { return x / 1439.0; }
double v_of(int y) { return y / 899.0; }

// Walks hello, open, capture, bind and act with raw requests. The image is 2880 x 1800, twice the
// display, yet the click still lands at display point (720, 450): the mapping uses the display
// given in frame_bind. The snapshot's generation is null even though the bind then uses 3.
TEST_F(PointerRequestsTest, ClickTravelsTheWholeRoad) {
  open_session();

  const json captured = send(R"({"op":"capture_begin","id":10})");
  ASSERT_EQ(code_of(captured), "ok") << captured.dump();
  const std::string token = captured["result"]["capture_token"];
  // The first token of the session, then the issue time in 16 lowercase hex digits.
  const std::string first = "capture_0000000000000001_";
  EXPECT_EQ(token.size(), first.size() + 16) << token;
  EXPECT_EQ(token.substr(0, first.size()), first);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef", first.size()), std::string::npos) << token;
  EXPECT_EQ(captured, success(10, {{"capture_token", token},
                                   {"snapshot", json::parse(R"({
      "foreground": {"pid": 600, "window": 41},
      "topology": {"generation": null, "root_height": 900, "root_width": 1440,
                   "monitors": [{"height": 900, "width": 1440, "x": 0, "y": 0}]}})")}}));

  EXPECT_EQ(send(R"({"op":"frame_bind","id":11,"capture_token":")" + token +
                 R"(","binding_id":"shot-1","image":{"width":2880,"height":1800},)"
                 R"("display":{"x":0,"y":0,"width":1440,"height":900},"topology_generation":3})"),
            success(11));
  EXPECT_EQ(send(R"({"op":"act","id":12,"binding_id":"shot-1","topology_generation":3,)"
                 R"("x":0.5,"y":0.5,"action":{"kind":"click","button":"left"}})"),
            success(12, {{"committed", true}}));

  EXPECT_EQ(events(), json::array({mouse_event(1, 5, 720, 450, 0), mouse_event(2, 1, 720, 450, 0),
                                   mouse_event(3, 2, 720, 450, 0)}));
  EXPECT_TRUE(held().empty());

  // Every click released its own button: closing posts nothing more.
  EXPECT_EQ(send(R"({"op":"close","id":13})"), success(13));
  EXPECT_TRUE(ended());
  EXPECT_EQ(events().size(), 3u);
}

TEST_F(PointerRequestsTest, EachButtonPostsItsOwnPressAndRelease) {
  struct Case {
    const char* button;
    int press, release, number;
  };
  // Each button posts the same move first, then its own press and release types with its own
  // button number at the aimed point.
  for (const Case& c : {Case{"left", 1, 2, 0}, Case{"middle", 25, 26, 2}, Case{"right", 3, 4, 1}}) {
    SCOPED_TRACE(c.button);
    standin::clear_posted_events();
    start_session();
    open_session();
    bind();
    EXPECT_EQ(code_of(click(u_of(300), v_of(200), c.button)), "ok");
    EXPECT_EQ(events(), json::array({mouse_event(1, 5, 300, 200, 0),
                                     mouse_event(2, c.press, 300, 200, c.number),
                                     mouse_event(3, c.release, 300, 200, c.number)}));
  }
}

// The foreground switches once the press is out. The release is still posted so the button does
// not stay down, and the act then answers foreground_changed with nothing held.
TEST_F(PointerRequestsTest, ForegroundChangingAfterThePressStillPostsTheRelease) {
  open_session();
  bind();
  standin::set_post_hook([](const standin::PostedEvent& event) {
    if (event.type == 1) bring_to_front(51);
  });
  EXPECT_EQ(code_of(click(0.5, 0.5)), "foreground_changed");
  EXPECT_EQ(events(), json::array({mouse_event(1, 5, 720, 450, 0), mouse_event(2, 1, 720, 450, 0),
                                   mouse_event(3, 2, 720, 450, 0)}));
  EXPECT_TRUE(held().empty());
}

// The fault stops the release, so the left button is recorded as held and the act fails. Once
// events can be made again, close posts that release as seq 3 at the old point (720, 450).
TEST_F(PointerRequestsTest, ReleaseThatCannotBeMadeStaysHeldUntilClose) {
  open_session();
  bind();
  // After the press no event can be created any more: neither the recheck's pointer reading
  // nor the release.
  standin::set_post_hook([](const standin::PostedEvent& event) {
    if (event.type == 1) standin::desktop().faults.event = true;
  });
  EXPECT_EQ(code_of(click(0.5, 0.5)), "macos_action_failed");
  EXPECT_EQ(events(), json::array({mouse_event(1, 5, 720, 450, 0), mouse_event(2, 1, 720, 450, 0)}));
  EXPECT_EQ(held(), (HeldButtons{{MouseButton::left}}));

  standin::desktop().faults.event = false;
  EXPECT_EQ(code_of(call("close")), "ok");
  EXPECT_EQ(events_since(2), json::array({mouse_event(3, 2, 720, 450, 0)}));
}

// The held release is tried first at every act. While it still fails, the act refuses with nothing
// posted and the button stays held. Once it succeeds, the release goes out at (720, 450), and only
// then the new move, press and release at (300, 200).
TEST_F(PointerRequestsTest, AReleaseThatCannotBeMadeIsRetriedBeforeTheNextAct) {
  open_session();
  bind();
  standin::set_post_hook([](const standin::PostedEvent& event) {
    if (event.type == 1) standin::desktop().faults.event = true;
  });
  EXPECT_EQ(code_of(click(0.5, 0.5)), "macos_action_failed");
  standin::set_post_hook(nullptr);

  // Still no event can be made: the next act refuses before anything else goes out.
  bind();
  EXPECT_EQ(code_of(click(u_of(300), v_of(200))), "macos_action_failed");
  EXPECT_EQ(events().size(), 2u);
  EXPECT_EQ(held(), (HeldButtons{{MouseButton::left}}));

  // Now it can: the held button comes up where the pointer is, then the new click goes out.
  standin::desktop().faults.event = false;
  bind();
  EXPECT_EQ(code_of(click(u_of(300), v_of(200))), "ok");
  EXPECT_EQ(events_since(2), json::array({mouse_event(3, 2, 720, 450, 0),
                                          mouse_event(4, 5, 300, 200, 0),
                                          mouse_event(5, 1, 300, 200, 0),
                                          mouse_event(6, 2, 300, 200, 0)}));
  EXPECT_TRUE(held().empty());
  EXPECT_EQ(code_of(call("close")), "ok");
  EXPECT_EQ(events().size(), 6u);
}

// Before every event of an act the screen must be unlocked and the bound foreground window
// where it lay in the capture; a stop signal ends a scroll between its steps. The first
// failure posts nothing more — only a pressed button still comes up.
TEST_F(PointerRequestsTest, ADesktopChangingPartWayStopsTheAct) {
  // Each case names the event type and count after which the desktop changes, the code that act
  // must answer, and the exact types posted. A lock or window change after the press still lets
  // the release out, so nothing stays held.
  const json left_click = {{"kind", "click"}, {"button", "left"}};
  const json scroll_up = {{"kind", "scroll"}, {"delta_x", 0}, {"delta_y", 4}};
  std::atomic<bool> stop{false};
  struct Case {
    const char* what;
    json action;
    int after_type;   // the change comes once this many events of this type went out;
    int after_count;  // 0: before the act
    std::function<void()> change;
    const char* code;
    std::vector<int> posted;  // event types
  };
  const auto lock = [] { standin::desktop().session->locked = true; };
  const std::vector<Case> cases = {
      {"locked before the act", left_click, 0, 0, lock, "screen_locked", {}},
      {"locked once the pointer moved", left_click, 5, 1, lock, "screen_locked", {5}},
      {"locked after the press", left_click, 1, 1, lock, "screen_locked", {5, 1, 2}},
      {"locked after two wheel steps", scroll_up, 22, 2, lock, "screen_locked", {5, 22, 22}},
      {"the foreground window moved before the act", left_click, 0, 0,
       [] { window(41).y += 5; }, "foreground_changed", {}},
      {"the foreground window moved under the pointer", left_click, 5, 1,
       [] { window(41).x += 10; }, "foreground_changed", {5}},
      {"the foreground window shrank between wheel steps", scroll_up, 22, 1,
       [] { window(41).width -= 100; }, "foreground_changed", {5, 22}},
      {"a stop signal between wheel steps", scroll_up, 22, 1, [&stop] { stop = true; },
       "macos_action_failed", {5, 22}},
  };
  // Each case starts from a fresh desktop and session. session().stop points at the local flag, so
  // setting it inside the hook is seen by the running scroll.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_desktop(pointer_desktop());
    standin::clear_posted_events();
    stop = false;
    start_session();
    session().stop = &stop;
    open_session();
    bind();
    int seen = 0;
    // Counts only events of the chosen type and fires the change exactly once, when the count
    // reaches after_count. After_count 0 never matches here and is handled just below.
    standin::set_post_hook([&](const standin::PostedEvent& event) {
      if (static_cast<int>(event.type) == c.after_type && ++seen == c.after_count) c.change();
    });
    if (c.after_count == 0) c.change();
    EXPECT_EQ(code_of(act(0.5, 0.5, c.action)), c.code);
    std::vector<int> posted;
    for (const json& event : events()) posted.push_back(event["type"]);
    EXPECT_EQ(posted, c.posted);
    EXPECT_TRUE(held().empty());
    standin::set_post_hook(nullptr);
  }
}

// Even one point of movement or one point less height of the foreground window since the capture
// makes frame_bind refuse with capture_mismatch.
TEST_F(PointerRequestsTest, AForegroundWindowMovedSinceTheCaptureIsAnotherPicture) {
  const std::vector<std::function<void()>> changes = {
      [] { window(41).x += 1; },
      [] { window(41).height -= 1; },
  };
  for (const auto& change : changes) {
    load_desktop(pointer_desktop());
    start_session();
    open_session();
    const json captured = capture();
    change();
    EXPECT_EQ(code_of(frame_bind(captured["result"]["capture_token"])), "capture_mismatch");
  }
}

// A Mac shows a move in the read-back location a little late: act waits up to 20 ms for it,
// and refuses when it never shows.
TEST_F(PointerRequestsTest, APointerThatShowsLateIsWaitedFor) {
  struct Case {
    uint32_t lag_reads;
    const char* code;
    std::size_t posted;
  };
  // Four lagging reads fall within the wait and the click completes. With 11, the arrival never
  // shows: only the move was posted and the act is target_not_foreground.
  for (const Case& c : {Case{4, "ok", 3}, Case{11, "target_not_foreground", 1}}) {
    SCOPED_TRACE(c.lag_reads);
    json lagging = pointer_desktop();
    lagging["pointer_lag_reads"] = c.lag_reads;
    load_desktop(lagging);
    standin::clear_posted_events();
    start_session();
    open_session();
    bind();
    EXPECT_EQ(code_of(click(u_of(300), v_of(200))), c.code);
    EXPECT_EQ(events().size(), c.posted);
  }
}

// The buttons go down and up at the point aimed at, never where the pointer happens to be:
// not when the move never showed (only the move goes out), and not when the pointer was
// nudged within the same window after it arrived.
TEST_F(PointerRequestsTest, AClickLandsWhereItWasAimedOrNowhere) {
  struct Case {
    const char* name;
    uint32_t lag_reads;
    bool nudged_after_the_move;
    const char* code;
    json posted;
  };
  const json move = mouse_event(1, 5, 300, 200, 0);
  const Case cases[] = {
      {"the move never shows", 13, false, "target_not_foreground", json::array({move})},
      {"nudged within the window", 0, true, "ok",
       json::array({move, mouse_event(2, 1, 300, 200, 0), mouse_event(3, 2, 300, 200, 0)})},
  };
  // The pointer starts at (700, 500), still over window 41, so a stale reading would name the
  // right window at the wrong point. Press and release must still go to (300, 200).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json desk = pointer_desktop();
    desk["pointer_lag_reads"] = c.lag_reads;
    desk["pointer"] = {{"x", 700}, {"y", 500}};  // over window 41, away from the target
    load_desktop(desk);
    standin::clear_posted_events();
    start_session();
    open_session();
    bind();
    if (c.nudged_after_the_move) {
      // The read that confirms the arrival sees the target; the user's hand moves the
      // pointer on right after it.
      standin::set_post_hook([](const standin::PostedEvent& event) {
        if (event.type != 5) return;
        standin::desktop().pointer_pending = CGPointMake(700, 500);
        standin::desktop().pointer_reads_left = 1;
      });
    }
    EXPECT_EQ(code_of(click(u_of(300), v_of(200))), c.code);
    EXPECT_EQ(events(), c.posted);
    EXPECT_TRUE(held().empty());
    standin::set_post_hook(nullptr);
  }
}

// delta_y 3 becomes three vertical steps of -1, and delta_x -2 becomes two horizontal steps of +1,
// so each axis is posted with the opposite sign and vertical first. Window-list reads: 6 before
// the pointer lands plus 3 in each of 5 rechecks, 21 in all.
TEST_F(PointerRequestsTest, ScrollPostsVerticalStepsFirstEachAfterARecheck) {
  open_session();
  bind();
  const uint64_t window_lists_before = standin::call_counts().window_list;
  EXPECT_EQ(code_of(scroll(0.5, 0.5, -2, 3)), "ok");
  EXPECT_EQ(events(), json::array({mouse_event(1, 5, 720, 450, 0), wheel_event(2, 720, 450, -1, 0),
                                   wheel_event(3, 720, 450, -1, 0), wheel_event(4, 720, 450, -1, 0),
                                   wheel_event(5, 720, 450, 0, 1), wheel_event(6, 720, 450, 0, 1)}));
  // Six window-list reads before the pointer lands, three in each of the five rechecks.
  EXPECT_EQ(standin::call_counts().window_list - window_lists_before, 6u + 5u * 3u);
}

// delta_y -4 gives vertical steps of +1. The foreground switches after the second wheel event, so
// the third step's recheck fails and the two steps already posted stay in the log.
TEST_F(PointerRequestsTest, ScrollStopsAtTheFirstFailingRecheckKeepingEarlierSteps) {
  open_session();
  bind();
  int wheel_events = 0;
  standin::set_post_hook([&wheel_events](const standin::PostedEvent& event) {
    if (event.type == 22 && ++wheel_events == 2) bring_to_front(51);
  });
  EXPECT_EQ(code_of(scroll(0.5, 0.5, 0, -4)), "foreground_changed");
  EXPECT_EQ(events(), json::array({mouse_event(1, 5, 720, 450, 0), wheel_event(2, 720, 450, 1, 0),
                                   wheel_event(3, 720, 450, 1, 0)}));
}

TEST_F(PointerRequestsTest, ScrollStepLimits) {
  struct Case {
    int delta_x, delta_y;
    const char* code;
  };
  // Each delta must lie in -10..10 and they may not both be zero. A valid 10-step scroll posts the
  // move plus 10 wheel events, 11 in all; a refused one posts nothing.
  for (const Case& c : {Case{0, 0, "action_invalid"}, Case{0, 11, "action_invalid"},
                        Case{-11, 0, "action_invalid"}, Case{0, -10, "ok"}, Case{10, 0, "ok"}}) {
    SCOPED_TRACE(std::to_string(c.delta_x) + "," + std::to_string(c.delta_y));
    start_session();
    open_session();
    bind();
    const std::size_t before = events().size();
    EXPECT_EQ(code_of(scroll(0.5, 0.5, c.delta_x, c.delta_y)), c.code);
    const std::size_t posted = events().size() - before;
    EXPECT_EQ(posted, std::string(c.code) == "ok" ? 11u : 0u);
  }
}

// Shifting every display and window by the same 1440 points keeps the layout the binding saw. The
// click maps through the shifted display: -1440 + 720 = -720.
TEST_F(PointerRequestsTest, DisplaysMovedTogetherAreNoTopologyChange) {
  standin::desktop().displays = {{1, 0, 0, 1440, 900}, {2, 1440, 0, 1920, 1080}};
  open_session();
  bind();
  // The arrangement moves as a whole: every display and window 1440 points to the left.
  for (standin::Display& d : standin::desktop().displays) d.x -= 1440;
  for (standin::Window& w : standin::desktop().windows) w.x -= 1440;
  EXPECT_EQ(code_of(click(0.5, 0.5)), "ok");
  EXPECT_EQ(events(), json::array({mouse_event(1, 5, -720, 450, 0), mouse_event(2, 1, -720, 450, 0),
                                   mouse_event(3, 2, -720, 450, 0)}));
}

// A display added between capture and bind is caught by frame_bind as capture_mismatch. One added
// between bind and act is caught by act as topology_mismatch before any event.
TEST_F(PointerRequestsTest, ADisplayAddedAfterTheCaptureIsRefused) {
  open_session();
  const json captured = capture();
  standin::desktop().displays.push_back({2, 1440, 0, 1920, 1080});
  EXPECT_EQ(code_of(frame_bind(captured["result"]["capture_token"])), "capture_mismatch");

  standin::desktop().displays.pop_back();
  bind();
  standin::desktop().displays.push_back({2, 1440, 0, 1920, 1080});
  EXPECT_EQ(code_of(click(0.5, 0.5)), "topology_mismatch");
  EXPECT_TRUE(events().empty());
}

TEST_F(PointerRequestsTest, MappingReachesTheLastSixteenBitColumnAndNoFurther) {
  struct Case {
    int second_width;
    const char* code;
  };
  // The displays span 30000 + 2768 = 32768 points, so u = 1 lands on column 32767, the last value
  // of a signed 16-bit number. With 2769 the last column would be 32768, and the click is refused
  // with nothing posted. Window 41 spans 29000 to 34000, so the target lies inside it.
  for (const Case& c : {Case{2768, "ok"}, Case{2769, "coordinate_invalid"}}) {
    SCOPED_TRACE(c.second_width);
    standin::clear_posted_events();
    standin::desktop().displays = {{1, 0, 0, 30000, 900},
                                   {2, 30000, 0, static_cast<double>(c.second_width), 900}};
    window(41) = {41, 600, 0, 29000, 0, 5000, 900, true};
    start_session();
    open_session();
    bind(whole_display(30000, 0, c.second_width, 900));
    EXPECT_EQ(code_of(click(1.0, 1.0)), c.code);
    if (std::string(c.code) == "ok") {
      EXPECT_EQ(events().front(), mouse_event(1, 5, 32767, 899, 0));
    } else {
      EXPECT_TRUE(events().empty());
    }
  }
}

// The panels go to the front of the window list, above Notes: window 45 (pid 502) covers
// (150..250, 600..650) and window 46 (pid 700) covers (300..400, 600..650). A host-owned target is
// host_denied, even through a grandchild; any other window that is not the foreground is
// target_not_foreground.
TEST_F(PointerRequestsTest, TargetsOfTheHostOrOffTheForegroundPostNothing) {
  // A floating panel (layer 3) of the host's grandchild and one of Mail, over the Notes window.
  standin::Desktop& desktop = standin::desktop();
  desktop.windows.insert(desktop.windows.begin(),
                         {{45, 502, 3, 150, 600, 100, 50, true}, {46, 700, 3, 300, 600, 100, 50, true}});
  struct Case {
    const char* what;
    int x, y;
    const char* code;
  };
  for (const Case& c : {Case{"the host's own window", 1200, 100, "host_denied"},
                        Case{"a panel of the host's grandchild", 160, 610, "host_denied"},
                        Case{"a panel of another application", 310, 610, "target_not_foreground"},
                        Case{"a window behind the foreground", 1000, 750, "target_not_foreground"}}) {
    SCOPED_TRACE(c.what);
    start_session();
    open_session();
    bind();
    EXPECT_EQ(code_of(click(u_of(c.x), v_of(c.y))), c.code);
    EXPECT_TRUE(events().empty());
  }
}

// The host is known by pid together with start time. A grandchild counts as the host, while pid
// 500 with a different start time is another process and may be bound.
TEST_F(PointerRequestsTest, ForegroundOwnershipDecidesFrameBind) {
  struct Case {
    const char* what;
    int32_t owner;
    uint64_t owner_start_us;  // of pid 500 in the process table, after open
    const char* code;
  };
  for (const Case& c :
       {Case{"the host", 500, kHostStartUs, "host_denied"},
        Case{"the host's grandchild", 502, kHostStartUs, "host_denied"},
        Case{"a process that reused the host's pid", 500, kHostStartUs + 1, "ok"}}) {
    SCOPED_TRACE(c.what);
    load_desktop(pointer_desktop());
    start_session();
    open_session();
    window(41).pid = c.owner;
    for (standin::Process& p : standin::desktop().processes) {
      if (p.pid == 500) p.start_us = c.owner_start_us;
    }
    const json captured = capture();
    ASSERT_EQ(code_of(captured), "ok");
    EXPECT_EQ(captured["result"]["snapshot"]["foreground"], json({{"pid", c.owner}, {"window", 41}}));
    EXPECT_EQ(code_of(frame_bind(captured["result"]["capture_token"])), c.code);
  }
}

// The act refuses after the move alone, and the pointer is left where it landed rather than moved
// back.
TEST_F(PointerRequestsTest, PointerLandingElsewhereIsRefusedAndStaysThere) {
  open_session();
  bind();
  standin::set_post_hook([](const standin::PostedEvent& event) {
    if (event.type == 5) standin::desktop().pointer = {1000, 750};  // over Mail's window
  });
  EXPECT_EQ(code_of(click(0.5, 0.5)), "target_not_foreground");
  EXPECT_EQ(events(), json::array({mouse_event(1, 5, 720, 450, 0)}));
  EXPECT_EQ(standin::desktop().pointer.x, 1000);
}

TEST_F(PointerRequestsTest, ForegroundMovedBetweenBindAndActIsRefused) {
  open_session();
  bind();
  bring_to_front(51);
  EXPECT_EQ(code_of(click(0.5, 0.5)), "foreground_changed");
  EXPECT_TRUE(events().empty());
}

// Only the latest capture is pending, and any frame_bind consumes it. A stale or invented token is
// capture_mismatch and leaves the real one missing. After 15000 ms a capture is expired, and it is
// then missing. A display narrower than the real one is display_invalid.
TEST_F(PointerRequestsTest, CapturesAreSingleUseAndShortLived) {
  open_session();

  const json first = capture();
  const json second = capture();
  EXPECT_EQ(code_of(frame_bind(first["result"]["capture_token"])), "capture_mismatch");
  EXPECT_EQ(code_of(frame_bind(second["result"]["capture_token"])), "capture_missing");

  const json third = capture();
  EXPECT_EQ(code_of(frame_bind("capture_0000000000000009_0000000000000000")), "capture_mismatch");
  EXPECT_EQ(code_of(frame_bind(third["result"]["capture_token"])), "capture_missing");

  const json fourth = capture();
  standin::advance_clock_ms(15000);
  EXPECT_EQ(code_of(frame_bind(fourth["result"]["capture_token"])), "capture_expired");
  EXPECT_EQ(code_of(frame_bind(fourth["result"]["capture_token"])), "capture_missing");

  const json fifth = capture();
  EXPECT_EQ(code_of(frame_bind(fifth["result"]["capture_token"], whole_display(0, 0, 720, 900))),
            "display_invalid");
}

// Any act uses up the binding, whether it commits or fails on generation or coordinates, and
// cancel drops it too. The next act is binding_missing each time, so the log holds only the one
// committed click.
TEST_F(PointerRequestsTest, BindingsAreSingleUse) {
  EXPECT_EQ(code_of(click(0.5, 0.5)), "binding_missing");  // before hello
  open_session();

  bind();
  EXPECT_EQ(code_of(click(0.5, 0.5)), "ok");
  EXPECT_EQ(code_of(click(0.5, 0.5)), "binding_missing");

  bind();
  EXPECT_EQ(code_of(call("act", {{"binding_id", "b1"}, {"topology_generation", 8}, {"x", 0.5},
                                 {"y", 0.5}, {"action", {{"kind", "click"}, {"button", "left"}}}})),
            "binding_mismatch");
  EXPECT_EQ(code_of(click(0.5, 0.5)), "binding_missing");

  bind();
  EXPECT_EQ(call("cancel")["result"], json({{"cancelled", true}}));
  EXPECT_EQ(code_of(click(0.5, 0.5)), "binding_missing");

  bind();
  EXPECT_EQ(code_of(click(1.5, 0.5)), "coordinate_invalid");
  EXPECT_EQ(code_of(click(0.5, 0.5)), "binding_missing");
  EXPECT_EQ(events().size(), 3u);  // only the one committed click
}

TEST_F(PointerRequestsTest, RequestsBeforeOpenAreInvalidState) {
  EXPECT_EQ(code_of(call("hello", {{"protocol", 1}})), "ok");
  EXPECT_EQ(code_of(capture()), "invalid_state");
  EXPECT_EQ(code_of(frame_bind("capture_0000000000000001_0000000000000000")), "invalid_state");
}

// Every fault here makes act fail before any event: an event-source or event fault leaves capture
// working, while window-list and display faults also fail the capture. Each fault is raised only
// around the call it tests, so bind in between succeeds.
TEST_F(PointerRequestsTest, PlatformFailuresMapToTheirCodes) {
  struct Case {
    const char* what;
    bool standin::Faults::*fault;
    const char* capture_code;
    const char* act_code;
  };
  for (const Case& c :
       {Case{"window list", &standin::Faults::window_list, "macos_action_failed", "macos_action_failed"},
        Case{"display list", &standin::Faults::display_list, "macos_display_unavailable",
             "macos_display_unavailable"},
        Case{"no displays", &standin::Faults::display_count_zero, "macos_display_unavailable",
             "macos_display_unavailable"},
        Case{"event source", &standin::Faults::event_source, "ok", "macos_action_failed"},
        Case{"event", &standin::Faults::event, "ok", "macos_action_failed"}}) {
    SCOPED_TRACE(c.what);
    start_session();
    open_session();
    // A pointer-to-member selects which fault flag this case raises on the shared Faults.
    standin::desktop().faults.*c.fault = true;
    EXPECT_EQ(code_of(capture()), c.capture_code);
    standin::desktop().faults.*c.fault = false;
    bind();
    standin::desktop().faults.*c.fault = true;
    EXPECT_EQ(code_of(click(0.5, 0.5)), c.act_code);
    standin::desktop().faults.*c.fault = false;
    EXPECT_TRUE(events().empty());
  }
}

}  // namespace
}  // namespace qf::test
