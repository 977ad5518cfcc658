// The pointer operations below act: the recheck before every button or wheel event, the
// mapping of desktop offsets onto global points, and the wait for a move to show.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/macos/system_state.h"
#include "platform/pointer_rules.h"
#include "support/desktop_fixture.h"
#include "support/pointer_desktop.h"

namespace qf::test {
namespace {

// Fixture for the pointer tests: each test starts from the pointer desktop with the pointer
// placed, and recorded_ holds the snapshot taken in that state, which rechecks compare against.
class PointerTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(pointer_desktop());
    desk().pointer = {720, 450};  // over window 41, the foreground
    // The snapshot is taken only after the pointer is placed, so it describes exactly the desktop
    // that each recheck case starts from.
    recorded_ = *pointer_desktop_snapshot();
  }
  static standin::Desktop& desk() { return standin::desktop(); }
  // Finds a window by number so a case can edit it wherever it sits in the list; an unknown number
  // throws, so the test fails instead of editing some other window.
  static standin::Window& window(uint32_t number) {
    for (standin::Window& w : desk().windows) {
      if (w.number == number) return w;
    }
    throw std::logic_error("no window " + std::to_string(number));
  }

  // Passed to recheck_pointer_target; the host_denied case depends on this process number, 500,
  // counting as the host.
  const HostIdentity host_{500, kHostStartUs};
  PointerDesktopState recorded_;
};

// The table also shows the order of the checks: a lock or a lost session wins over a display
// change, and a display change wins over a foreground change. A shift of every display, window and
// the pointer by the same amount still passes.
TEST_F(PointerTest, RecheckComparesDisplaysThenForegroundThenThePointersWindow) {
  using Change = std::function<void()>;
  struct Case {
    const char* what;
    Change change;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, "ok"},
      {"a display and the foreground changed",
       [] {
         desk().displays.push_back({2, 1440, 0, 800, 600});
         std::swap(desk().windows[1], desk().windows[2]);
       },
       "topology_mismatch"},
      {"the foreground window changed", [] { std::swap(desk().windows[1], desk().windows[2]); },
       "foreground_changed"},
      {"the foreground changed owner", [] { window(41).pid = 700; }, "foreground_changed"},
      {"the screen locked, and a display and the foreground changed too",
       [] {
         desk().session->locked = true;
         desk().displays.push_back({2, 1440, 0, 800, 600});
         std::swap(desk().windows[1], desk().windows[2]);
       },
       "screen_locked"},
      {"the login session went away", [] { desk().session.reset(); }, "screen_locked"},
      {"the foreground window moved under the pointer", [] { window(41).x += 10; },
       "foreground_changed"},
      {"the foreground window grew", [] { window(41).height += 1; }, "foreground_changed"},
      {"the desktop moved as a whole",
       [] {
         for (standin::Display& d : desk().displays) d.x -= 1440;
         for (standin::Window& w : desk().windows) w.x -= 1440;
         desk().pointer.x -= 1440;
       },
       "ok"},
      {"the pointer moved off the window", [] { desk().pointer = {1000, 750}; },
       "target_not_foreground"},
      {"the pointer left every window", [] { desk().pointer = {50, 800}; },
       "target_not_foreground"},
      {"the foreground's owner now descends from the host",
       [] {
         for (standin::Process& p : desk().processes) {
           if (p.pid == 600) p.ppid = 502;
         }
       },
       "host_denied"},
      {"the window list fails", [] { desk().faults.window_list = true; }, "macos_action_failed"},
      {"the pointer cannot be read", [] { desk().faults.event_source = true; },
       "macos_action_failed"},
      {"the displays cannot be read", [] { desk().faults.display_list = true; },
       "macos_display_unavailable"},
  };
  // Every case reloads the desktop and places the pointer again, so one case's change never leaks
  // into the next, while recorded_ stays the baseline from SetUp.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load_desktop(pointer_desktop());
    desk().pointer = {720, 450};
    c.change();
    const Status status = recheck_pointer_target(host_, recorded_, 41);
    // Success maps to "ok" and an error to its wire string, so one column of the table checks both
    // outcomes.
    EXPECT_EQ(status.ok() ? "ok" : std::string(wire_string(status.error())), c.code);
  }
  // A recheck only reads the desktop: not one event may have been posted by any of the cases.
  EXPECT_TRUE(events().empty());
}

TEST_F(PointerTest, OffsetsCountFromTheTopLeftOfAllDisplays) {
  // The second display lies up and to the left, so the desktop origin is the smallest x and y over
  // all displays, (-1920, -180).
  desk().displays = {{1, 0, 0, 1440, 900}, {2, -1920, -180, 1920, 1080}};
  desk().windows = {{41, 600, 0, 100, 80, 800, 600}, {61, 600, 0, -1900, -170, 400, 300}};
  // Origin (-1920, -180): offset (20, 10) is global (-1900, -170), offset (2020, 260) is
  // global (100, 80).
  EXPECT_EQ(window_at_desktop_offset({20, 10})->window, 61u);
  EXPECT_EQ(window_at_desktop_offset({2020, 260})->window, 41u);
  // Offset (2019, 259) is global (99, 79), one pixel left of and above window 41's corner. It is
  // outside window 61 as well, so no window is hit.
  EXPECT_EQ(window_at_desktop_offset({2019, 259}).status().error(),
            ErrorCode::target_not_foreground);

  // move_pointer takes a desktop offset, posts a single move at the global point, and reports both
  // that point and the window found under it.
  const Result<PointerArrival> landed = move_pointer({2020, 260});
  ASSERT_TRUE(landed.ok());
  EXPECT_EQ(landed->under.window, 41u);
  EXPECT_EQ(landed->target.x, 100);
  EXPECT_EQ(landed->target.y, 80);
  EXPECT_EQ(events(), nlohmann::json::parse(
                          R"([{"seq":1,"type":5,"to":"hid","x":100,"y":80,"button":0,"flags":0}])"));
}

// The window server applies a move a little after the post: the read-back waits for it, 2 ms
// between reads, for 20 ms at most, on the virtual clock. A move that never shows is refused,
// wherever the pointer stayed (here in the target window itself, away from the target).
TEST_F(PointerTest, AMoveThatShowsLateIsWaitedForBriefly) {
  struct Case {
    uint32_t lag_reads;
    std::optional<uint32_t> landed_on;  // the window under the location read last
    uint64_t waited_ms;
  };
  for (const Case& c : {Case{0, 41, 0}, Case{3, 41, 6}, Case{9, 41, 18},
                        Case{11, std::nullopt, 20}, Case{13, std::nullopt, 20}}) {
    SCOPED_TRACE(c.lag_reads);
    nlohmann::json lagging = pointer_desktop();
    lagging["pointer_lag_reads"] = c.lag_reads;
    // Because the pointer starts in window 41, the refused cases show that a move is refused
    // because it never shows, not because of which window the pointer is in.
    lagging["pointer"] = {{"x", 700}, {"y", 500}};  // in window 41 already
    load_desktop(lagging);
    const uint64_t before = standin::clock_offset_ns();
    const Result<PointerArrival> landed = move_pointer({300, 200});
    if (c.landed_on) {
      ASSERT_TRUE(landed.ok());
      EXPECT_EQ(landed->under.window, *c.landed_on);
    } else {
      EXPECT_EQ(landed.status().error(), ErrorCode::target_not_foreground);
    }
    // The virtual clock's offset is in nanoseconds, so dividing the difference by one million
    // gives the milliseconds waited.
    EXPECT_EQ((standin::clock_offset_ns() - before) / 1000000, c.waited_ms);
  }
}

}  // namespace
}  // namespace qf::test
