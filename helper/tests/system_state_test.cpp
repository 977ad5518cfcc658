// The system state queries against the stand-in desktop: screen lock, display topology,
// foreground window, window under a point, and the host ancestry.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_info.h"
#include "platform/macos/rounding.h"
#include "platform/macos/system_state.h"
#include "support/desktop_fixture.h"
#include "support/pointer_desktop.h"

namespace qf::test {
namespace {

using standin::FlagValue;

// Each test starts from pointer_desktop, then edits the shared desktop through desk() before
// calling the queries, which read it when they run. Later tests rely on values from it: on-screen
// windows 3, 41, 51 and 40 in that order, window 40 among the host's, and the chain 502 to 501 to
// 500 to 1, with host 500 started at kHostStartUs.
class SystemStateTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(pointer_desktop());
  }
  static standin::Desktop& desk() { return standin::desktop(); }
  // The host is known by pid and start time together: HostIdentity{500, kHostStartUs + 1} or
  // kHostStartUs - 1 names the same pid but matches nothing, as the reuse checks below show.
  static const HostIdentity kHost;
};

const HostIdentity SystemStateTest::kHost{500, kHostStartUs};

// Turns a Status into one string, "ok" or the error's wire name, so a table row can state either
// outcome.
std::string code_or_ok(const Status& status) {
  return status.ok() ? "ok" : std::string(wire_string(status.error()));
}

// Traced per row: 2.5 gives 3 and -2.5 gives -3. 1e300 and infinity clamp to the int64 limits.
// 9223372036854775808.0 is 2^63, one past the largest int64, so it clamps to kMax, while -2^63 is
// exactly kMin. NaN gives 0.
TEST(RoundToInt64, HalvesAwayFromZeroSaturatingWithNanAsZero) {
  const double inf = std::numeric_limits<double>::infinity();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const std::vector<std::pair<double, int64_t>> cases = {
      {0.4, 0},   {0.5, 1},      {-0.5, -1},    {2.5, 3},       {-2.5, -3},
      {1e300, kMax}, {-1e300, kMin}, {inf, kMax}, {-inf, kMin},  {std::nan(""), 0},
      {9223372036854775808.0, kMax}, {-9223372036854775808.0, kMin}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(round_to_int64(value), expected) << value;
}

// The first SessionState flag is the lock flag and the second the on-console flag. The screen
// reads as locked when the lock flag is true or the on-console flag is false. An absent key counts
// for neither. A fractional number reads as absent. A whole number or float reads as its truth
// value.
TEST_F(SystemStateTest, ScreenLockReadsTheSessionDictionary) {
  struct Case {
    const char* what;
    std::optional<standin::SessionState> session;
    bool locked;
  };
  using S = standin::SessionState;
  const std::vector<Case> cases = {
      {"no session dictionary", std::nullopt, true},
      {"both keys absent", S{}, false},
      {"on console, lock key absent", S{std::nullopt, FlagValue{true}}, false},
      {"on console stored as the number 0", S{std::nullopt, FlagValue{int64_t{0}}}, true},
      {"locked", S{FlagValue{true}, FlagValue{true}}, true},
      {"locked stored as the number 1", S{FlagValue{int64_t{1}}, std::nullopt}, true},
      {"not locked, console key absent", S{FlagValue{false}, std::nullopt}, false},
      {"a fractional number reads as absent", S{FlagValue{2.5}, std::nullopt}, false},
      {"a whole float reads as its value", S{std::nullopt, FlagValue{0.0}}, true},
  };
  for (const Case& c : cases) {
    desk().session = c.session;
    EXPECT_EQ(screen_locked(), c.locked) << c.what;
  }
  // A session with both keys absent reads unlocked on its own, so the true expected next can come
  // only from the failed copy.
  desk().session = S{};
  desk().faults.session_copy = true;
  EXPECT_TRUE(screen_locked());
}

// Display entries are {id, x, y, width, height}. Bounds are rounded, and zero-width results are
// dropped. Monitors are shifted so the union's top-left is 0,0 and sorted by position, and origin
// keeps that top-left in display coordinates. Example: 1440x900 at 0,0 plus 1920x1080 at -1920,0
// gives origin -1920,0, monitors {0,0,1920,1080} then {1920,0,1440,900}, and root 3360x1080.
TEST_F(SystemStateTest, DesktopTopologyRoundsSortsAndRefuses) {
  struct Case {
    const char* what;
    std::vector<standin::Display> displays;
    // monitors as {x, y, width, height}, root width and height, origin x and y; or empty
    // monitors for macos_display_unavailable
    std::vector<DisplayRect> monitors;
    // Root sizes are 16-bit, so widths of 32767 plus 32769 make 65536, one past the limit, and
    // that desktop is refused. A monitor offset of 32768 is refused too, while 32767 passes.
    uint16_t root_width = 0, root_height = 0;
    int32_t origin_x = 0, origin_y = 0;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // In the halves case, -0.5, 10.5, 100.5 and 99.5 become -1, 11, 101 and 100. A width of 0.4
  // rounds to 0 and that display is dropped; 0.5 rounds to 1 and it stays, making the root 1441
  // wide.
  const std::vector<Case> cases = {
      {"one display", {{1, 0, 0, 1440, 900}}, {{0, 0, 1440, 900}}, 1440, 900, 0, 0},
      {"side by side, left of the main display",
       {{1, 0, 0, 1440, 900}, {2, -1920, 0, 1920, 1080}},
       {{0, 0, 1920, 1080}, {1920, 0, 1440, 900}}, 3360, 1080, -1920, 0},
      {"a 0.4-point display is left out",
       {{1, 0, 0, 1440, 900}, {2, 1440, 0, 0.4, 900}}, {{0, 0, 1440, 900}}, 1440, 900, 0, 0},
      {"a 0.5-point display stays",
       {{1, 0, 0, 1440, 900}, {2, 1440, 0, 0.5, 900}},
       {{0, 0, 1440, 900}, {1440, 0, 1, 900}}, 1441, 900, 0, 0},
      {"halves round away from zero",
       {{1, -0.5, 10.5, 100.5, 99.5}}, {{0, 0, 101, 100}}, 101, 100, -1, 11},
      {"stacked, listed bottom first",
       {{1, 0, 900, 1440, 900}, {2, 0, 0, 1440, 900}},
       {{0, 0, 1440, 900}, {0, 900, 1440, 900}}, 1440, 1800, 0, 0},
      {"the last 16-bit offset", {{1, 0, 0, 100, 100}, {2, 32767, 0, 100, 100}},
       {{0, 0, 100, 100}, {32767, 0, 100, 100}}, 32867, 100, 0, 0},
      {"an offset beyond 16 bits", {{1, 0, 0, 100, 100}, {2, 32768, 0, 100, 100}}, {}},
      {"a desktop wider than 16 bits",
       {{1, 0, 0, 32767, 100}, {2, 32767, 0, 32769, 100}}, {}},
      {"a display wider than 16 bits", {{1, 0, 0, 65536, 100}}, {}},
      {"an origin beyond 32 bits", {{1, 3e9, 0, 100, 100}}, {}},
      {"no display with area", {{1, 0, 0, 0.4, 900}}, {}},
      {"a not-a-number bound", {{1, 0, 0, 1440, 900}, {2, nan, 0, 100, 100}}, {}},
      {"an infinite bound", {{1, 0, 0, inf, 900}}, {}},
      {"no display", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk().displays = c.displays;
    const Result<DesktopTopology> topology = desktop_topology();
    if (c.monitors.empty()) {
      ASSERT_FALSE(topology.ok());
      EXPECT_EQ(topology.error(), ErrorCode::macos_display_unavailable);
      // Only an empty display list makes active_displays fail; rounding, range and not-a-number
      // refusals happen in desktop_topology alone.
      EXPECT_EQ(active_displays().ok(), !c.displays.empty());
      continue;
    }
    ASSERT_TRUE(topology.ok()) << wire_string(topology.error());
    EXPECT_EQ(topology->monitors, c.monitors);
    EXPECT_EQ(topology->root_width, c.root_width);
    EXPECT_EQ(topology->root_height, c.root_height);
    EXPECT_EQ(topology->origin_x, c.origin_x);
    EXPECT_EQ(topology->origin_y, c.origin_y);
    EXPECT_FALSE(topology->generation.has_value());
  }
}

TEST_F(SystemStateTest, DisplayListFailuresAreDisplayUnavailable) {
  for (bool standin::Faults::*fault :
       {&standin::Faults::display_list, &standin::Faults::display_count_zero}) {
    // Clearing all faults first leaves only display_count_zero set on the second pass.
    desk().faults = {};
    desk().faults.*fault = true;
    EXPECT_EQ(active_displays().status().error(), ErrorCode::macos_display_unavailable);
    EXPECT_EQ(desktop_topology().status().error(), ErrorCode::macos_display_unavailable);
    EXPECT_EQ(foreground_snapshot().status().error(), ErrorCode::macos_display_unavailable);
  }
}

// Window entries are {number, owner pid, layer, x, y, width, height, on screen}, front first. The
// foreground is the front on-screen layer-0 window numbered 2 or more. If it is under 48 points
// tall, the same owner's first window at least 48 tall replaces it, skipping other owners' windows
// in between. Example: strip 60 of pid 600, then 51 of 700, then 41 of 600 gives 600, 41.
TEST_F(SystemStateTest, ForegroundIsTheFrontNormalWindowUnlessItIsAStrip) {
  struct Case {
    const char* what;
    std::vector<standin::Window> windows;
    std::optional<WindowKey> foreground;
  };
  const std::vector<Case> cases = {
      {"a 30-point strip in front of its application's tall window",
       {{60, 600, 0, 0, 0, 800, 30}, {51, 700, 0, 0, 0, 900, 600}, {41, 600, 0, 0, 0, 800, 600}},
       WindowKey{600, 41}},
      {"a strip whose application has no tall window",
       {{60, 600, 0, 0, 0, 800, 30}, {51, 700, 0, 0, 0, 900, 600}}, WindowKey{600, 60}},
      {"47.9 points is a strip",
       {{60, 600, 0, 0, 0, 800, 47.9}, {41, 600, 0, 0, 0, 800, 48}}, WindowKey{600, 41}},
      {"48 points is not",
       {{60, 600, 0, 0, 0, 800, 48}, {41, 600, 0, 0, 0, 800, 600}}, WindowKey{600, 60}},
      {"other layers, low numbers and hidden windows never count",
       {{3, 90, 24, 0, 0, 1440, 24},
        {1, 600, 0, 0, 0, 800, 600},
        {70, 700, 0, 0, 0, 800, 600, false},
        {41, 600, 0, 0, 0, 800, 600}},
       WindowKey{600, 41}},
      {"no normal window", {{3, 90, 24, 0, 0, 1440, 24}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk().windows = c.windows;
    const auto foreground = foreground_window();
    ASSERT_TRUE(foreground.ok());
    EXPECT_EQ(*foreground, c.foreground);
  }
  // A failing window list gives macos_action_failed here, not a display error.
  desk().faults.window_list = true;
  EXPECT_EQ(foreground_window().status().error(), ErrorCode::macos_action_failed);
}

// Any layer counts here; only numbers below 2 are skipped. A window covers a point when the point
// lies on or past its left and top edges and strictly before its right and bottom edges. The front
// covering window wins.
TEST_F(SystemStateTest, WindowAtPointTakesTheFrontmostCoveringWindowOfAnyLayer) {
  desk().windows = {{1, 90, 30, 0, 0, 1440, 900},   // numbers below 2 never count
                    {7, 90, 24, 0, 0, 1440, 24},    // the menu bar strip
                    {41, 600, 0, 100, 80, 800, 600},
                    {51, 700, 0, 420, 200, 900, 620}};
  struct Case {
    double x, y;
    std::optional<uint64_t> window;
  };
  // Traced: 899.9,679.9 lies in both 41 and 51, and 41 is in front. 900,300 and 500,680 sit on
  // 41's right and bottom edges, so the hit is 51. 1320,500 is 51's right edge, and 50,500 lies
  // only in the skipped window 1.
  for (const Case& c : {Case{10, 10, 7}, Case{100, 80, 41}, Case{899.9, 679.9, 41},
                        Case{900, 300, 51}, Case{500, 680, 51}, Case{50, 500, std::nullopt},
                        Case{1320, 500, std::nullopt}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const Result<WindowKey> hit = window_at_point(c.x, c.y);
    if (c.window) {
      ASSERT_TRUE(hit.ok());
      EXPECT_EQ(hit->window, *c.window);
    } else {
      EXPECT_EQ(hit.status().error(), ErrorCode::target_not_foreground);
    }
  }
}

TEST_F(SystemStateTest, WindowRowsKeepTheServersOrder) {
  // The added window 52 is off screen, so the on-screen listing keeps the desktop's list order,
  // which is not sorted; the full listing adds 52 last with every field.
  desk().windows.push_back({52, 700, 0, 200, 150, 700, 500, false});
  const auto listed = window_server_rows(true);
  ASSERT_TRUE(listed.ok());
  std::vector<uint32_t> on_screen;
  for (const WindowServerRow& row : *listed) on_screen.push_back(row.number);
  EXPECT_EQ(on_screen, (std::vector<uint32_t>{3, 41, 51, 40}));
  const auto all = window_server_rows(false);
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 5u);
  const WindowServerRow& hidden = all->back();
  EXPECT_EQ(std::tie(hidden.number, hidden.owner_pid, hidden.layer, hidden.x, hidden.y,
                     hidden.width, hidden.height),
            std::make_tuple(52u, 700u, 0, 200.0, 150.0, 700.0, 500.0));
}

// The walk gives up after 128 processes, counting the one it starts from. From 1127 it passes 1126
// down to 1001 and reaches 500 as the 128th; 1128 would need a 129th.
TEST_F(SystemStateTest, AncestryMatchesPidAndStartTimeAlongTheParentChain) {
  // A chain of descendants below the host: 1001 is its child, 1002 its grandchild, ...
  for (int32_t depth = 1; depth <= 130; ++depth) {
    desk().processes.push_back({1000 + depth, depth == 1 ? 500 : 1000 + depth - 1,
                                kHostStartUs + static_cast<uint64_t>(depth)});
  }
  // Two processes that name each other as parents.
  desk().processes.push_back({900, 901, 1});
  desk().processes.push_back({901, 900, 1});
  struct Case {
    const char* what;
    int32_t pid;
    bool descends;
  };
  for (const Case& c : {Case{"the host", 500, true},
                        Case{"a grandchild", 502, true},
                        Case{"127 generations below: the host is the 128th process", 1127, true},
                        Case{"128 generations below: out of reach", 1128, false},
                        Case{"an unrelated application", 600, false},
                        Case{"a parent loop", 900, false},
                        Case{"a pid that names no process", 2147480000, false},
                        Case{"a negative pid", -5, false}}) {
    EXPECT_EQ(descends_from_host(kHost, c.pid), c.descends) << c.what;
  }
  // The host's pid reused by a process that started later is not the host.
  EXPECT_FALSE(descends_from_host(HostIdentity{500, kHostStartUs + 1}, 502));
}

// Processes of another user, whose BSD record proc_pidinfo refuses us, are read through the
// kernel's process record; only a process neither gives counts as not the host's.
TEST_F(SystemStateTest, AncestryReadsOtherUsersProcessesThroughTheKernelRecord) {
  // The fourth field marks a process whose BSD record is refused, so 801 and 803 are read through
  // the kernel record only.
  desk().processes.push_back({801, 500, 7, true});  // the host's privileged helper
  desk().processes.push_back({802, 801, 8});         // its child, ours again
  desk().processes.push_back({803, 1, 9, true});     // someone else's
  const std::optional<ProcessInfo> helper = read_process_info(801);
  ASSERT_TRUE(helper.has_value());
  EXPECT_EQ(helper->ppid, 500);
  EXPECT_EQ(helper->start_us, 7u);
  EXPECT_TRUE(descends_from_host(kHost, 801));
  EXPECT_TRUE(descends_from_host(kHost, 802));
  EXPECT_FALSE(descends_from_host(kHost, 803));
  EXPECT_EQ(process_ancestors(802), (std::vector<int32_t>{801, 500, 1}));

  // The host itself is read the first way; the kernel record is asked only when refused.
  standin::call_counts() = {};
  EXPECT_TRUE(descends_from_host(kHost, 500));
  EXPECT_EQ(standin::call_counts().sysctl, 0u);

  // Traced: with the kernel record failing too, the walk from 801 or 802 cannot pass 801.
  // process_ancestors(802) still lists 801, taken from 802's own record, but nothing above it.
  desk().faults.process_sysctl = true;
  EXPECT_FALSE(read_process_info(801).has_value());
  EXPECT_FALSE(descends_from_host(kHost, 801));
  EXPECT_FALSE(descends_from_host(kHost, 802));
  EXPECT_EQ(process_ancestors(802), (std::vector<int32_t>{801}));
}

// The application that started the host (through a launcher, say) owns windows the host must
// never act on; its other children and the system's first process are not the host's.
TEST_F(SystemStateTest, AncestorsOfTheHostAreTheHostsSide) {
  // This builds the chain 500 to 460 to 450 to 1; the host's ancestors count as its side, but pid
  // 1 and 450's other child 470 do not.
  for (standin::Process& p : desk().processes) {
    if (p.pid == 500) p.ppid = 460;  // host <- launcher 460 <- agent application 450 <- 1
  }
  desk().processes.push_back({460, 450, 3});
  desk().processes.push_back({450, 1, 2});
  desk().processes.push_back({470, 450, 4});  // another child of the application
  desk().processes.push_back({431, 2147480000, 1});  // a parent that cannot be read
  struct Case {
    const char* what;
    int32_t pid;
    bool hosts;
  };
  for (const Case& c : {Case{"the launcher", 460, true},
                        Case{"the agent application", 450, true},
                        Case{"a sibling of the launcher", 470, false},
                        Case{"the first process", 1, false}}) {
    EXPECT_EQ(descends_from_host(kHost, c.pid), c.hosts) << c.what;
  }
  // Once the host's pid names a later process, its ancestors are nobody's.
  EXPECT_FALSE(descends_from_host(HostIdentity{500, kHostStartUs + 1}, 450));

  // An ancestor whose own parent cannot be read ends the walk without counting.
  for (standin::Process& p : desk().processes) {
    if (p.pid == 450) p.ppid = 431;
  }
  EXPECT_TRUE(descends_from_host(kHost, 450));
  EXPECT_FALSE(descends_from_host(kHost, 431));

  // Window 62 belongs to ancestor 450, so it joins window 40.
  desk().windows.push_back({62, 450, 0, 0, 0, 10, 10});
  auto numbers = host_window_numbers(kHost);
  ASSERT_TRUE(numbers.ok());
  EXPECT_EQ(*numbers, (std::vector<uint64_t>{40, 62}));
}

TEST_F(SystemStateTest, HostWindowsAreThoseOfTheHostAndItsDescendants) {
  // A child's panel on layer 3 counts too. The windows are pushed 44 then 43 but come back 40, 43,
  // 44, ordered by number.
  desk().windows.push_back({44, 502, 0, 0, 0, 10, 10});           // a grandchild's
  desk().windows.push_back({43, 501, 3, 0, 0, 10, 10});           // a child's panel
  desk().windows.push_back({42, 500, 0, 0, 0, 10, 10, false});    // hidden: not listed
  auto numbers = host_window_numbers(kHost);
  ASSERT_TRUE(numbers.ok());
  EXPECT_EQ(*numbers, (std::vector<uint64_t>{40, 43, 44}));

  // After the host is gone and its pid reused, nothing is the host's any more.
  auto reused = host_window_numbers(HostIdentity{500, kHostStartUs - 1});
  ASSERT_TRUE(reused.ok());
  EXPECT_TRUE(reused->empty());

  desk().faults.window_list = true;
  EXPECT_EQ(host_window_numbers(kHost).status().error(), ErrorCode::macos_action_failed);
}

// A WindowKey is {owner pid, number}, and the pid may be absent. Host checks come before the
// foreground comparison: 502's window is host_denied although its number 41 matches the
// foreground's. A number listed in host_windows, such as 77, or a foreground owned by the host is
// refused the same way.
TEST_F(SystemStateTest, PointerTargetChecks) {
  const std::vector<uint64_t> host_windows = {40, 77};
  struct Case {
    const char* what;
    WindowKey pointer;
    std::optional<WindowKey> foreground;
    const char* code;
  };
  for (const Case& c : {
           Case{"the foreground itself", {600, 41}, WindowKey{600, 41}, "ok"},
           Case{"no foreground", {600, 41}, std::nullopt, "target_not_foreground"},
           Case{"another window", {700, 51}, WindowKey{600, 41}, "target_not_foreground"},
           Case{"a window of the host's grandchild", {502, 41}, WindowKey{600, 41}, "host_denied"},
           Case{"a foreground of the host", {600, 41}, WindowKey{500, 41}, "host_denied"},
           Case{"one of the host's window numbers", {600, 77}, WindowKey{600, 77}, "host_denied"},
           Case{"a window without a pid", {std::nullopt, 41}, WindowKey{600, 41}, "ok"},
       }) {
    EXPECT_EQ(code_or_ok(check_pointer_target(kHost, c.pointer, c.foreground, host_windows)),
              c.code)
        << c.what;
  }
}

// The list stops after three parents, or after the first parent whose record cannot be read, which
// is still listed: 800 gives 799. A self-parented process or an unknown pid gives an empty list.
TEST_F(SystemStateTest, ProcessAncestorsAreUpToThreeReadableParents) {
  desk().processes.push_back({503, 502, 1});
  desk().processes.push_back({504, 503, 1});
  desk().processes.push_back({800, 799, 1});  // its parent names no process
  desk().processes.push_back({2, 2, 1});      // its own parent
  EXPECT_EQ(process_ancestors(504), (std::vector<int32_t>{503, 502, 501}));
  EXPECT_EQ(process_ancestors(501), (std::vector<int32_t>{500, 1}));
  EXPECT_EQ(process_ancestors(800), (std::vector<int32_t>{799}));
  EXPECT_EQ(process_ancestors(2), (std::vector<int32_t>{}));
  EXPECT_EQ(process_ancestors(2147480000), (std::vector<int32_t>{}));
}

// The host's record gives parent 1 and start kHostStartUs; an unknown pid or -1 gives nothing.
TEST_F(SystemStateTest, ProcessInfoNeedsTheRecordOfThatPid) {
  const std::optional<ProcessInfo> host = read_process_info(500);
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(host->ppid, 1);
  EXPECT_EQ(host->start_us, kHostStartUs);
  EXPECT_FALSE(read_process_info(2147480000).has_value());
  EXPECT_FALSE(read_process_info(-1).has_value());
}

}  // namespace
}  // namespace qf::test
