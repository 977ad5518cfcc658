// The diagnostic log of requests answered in-process against the stand-in desktop: a
// committed click's line with its cost, refused pointer actions with the check that refused
// and what differed in numbers, a frame error, and nothing at all while the log is off.
#include "diagnostics/diagnostic_log.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/refusal.h"
#include "support/desktop_fixture.h"
#include "support/pointer_desktop.h"
#include "support/quillfern_process.h"

namespace qf::test {
namespace {

using nlohmann::json;

// Each test starts on the pointer desktop with a log sink writing to a fresh scratch file, so
// every request the test makes lands in that file.
class DiagnosticLogTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(pointer_desktop());
    path_ = make_scratch_dir() + "/q.log";
    sink_ = std::make_unique<LogSink>(path_);
    install_diagnostic_log(sink_.get());
  }
  void TearDown() override {
    // The sink is uninstalled before the base teardown, while sink_ still owns it; sink_ itself is
    // destroyed only with the fixture, after TearDown returns.
    install_diagnostic_log(nullptr);
    DesktopFixture::TearDown();
  }

  // Rereads the whole file on each call and parses one JSON value per line; a line that is not
  // valid JSON makes json::parse throw and fails the test, and a file with no lines gives an empty
  // vector.
  std::vector<json> lines() const {
    std::vector<json> parsed;
    std::ifstream file(path_);
    for (std::string line; std::getline(file, line);) parsed.push_back(json::parse(line));
    return parsed;
  }
  // The last line, without its time (checked once, in the committed click's test).
  json last_line() const {
    json line = lines().back();
    line.erase("time");
    return line;
  }

  // Begins a capture and binds its token as "b1" to a 1440 by 900 image of a display the same size
  // at the origin, at topology generation 0; click() then names this binding and generation.
  json bind() {
    const json captured = call("capture_begin");
    return call("frame_bind", {{"capture_token", captured["result"]["capture_token"]},
                               {"binding_id", "b1"},
                               {"image", {{"width", 1440}, {"height", 900}}},
                               {"display", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}},
                               {"topology_generation", 0}});
  }
  // Pixel positions are divided by 1439 and 899, the last column and row, so pixel 0 maps to 0.0
  // and the last pixel to 1.0. (720, 450) becomes about (0.5003, 0.5006), which the
  // pointer-arrival case reports back as the point (720, 450).
  json click(int x, int y) {
    return call("act", {{"binding_id", "b1"},
                        {"topology_generation", 0},
                        {"x", x / 1439.0},
                        {"y", y / 899.0},
                        {"action", {{"kind", "click"}, {"button", "left"}}}});
  }

  std::string path_;
  std::unique_ptr<LogSink> sink_;
};

TEST_F(DiagnosticLogTest, ACommittedClickTellsItsOutcomeAndCost) {
  open_session();
  ASSERT_EQ(code_of(bind()), "ok");
  const json clicked = click(720, 450);
  ASSERT_EQ(code_of(clicked), "ok");
  const std::vector<json> all = lines();
  ASSERT_EQ(all.size(), 5u);  // hello, open, capture_begin, frame_bind, act
  json act = all.back();
  EXPECT_TRUE(act["time"].get<std::string>().ends_with("Z")) << act.dump();
  EXPECT_TRUE(act["wall_us"].is_number_unsigned()) << act.dump();
  // "time" and "wall_us" differ on every run, so only their form is checked before they are
  // erased. The rest is compared exactly, so any field the line gains or loses fails the test; its
  // id is the response's id.
  act.erase("time");
  act.erase("wall_us");
  EXPECT_EQ(act, json({{"event", "request"}, {"id", clicked["id"]}, {"op", "act"}, {"outcome", "ok"},
                       {"round_trips", 0}, {"events_posted", 3}}));
}

// One refusal case: the change is made between a successful bind and the click at pixel (x, y),
// and refusal is the whole object the last log line must carry.
struct RefusedClick {
  const char* what;
  std::function<void()> change;  // after the binding, before the click
  int x, y;
  json refusal;
};

TEST_F(DiagnosticLogTest, ARefusedClickSaysWhichCheckRefusedAndWhatDiffered) {
  // In the display case the desktop grows from 1440 by 900 to 3360 by 1080: the new display at x
  // 1440 adds 1920 in width and the taller 1080 in height. display_before is null because index 1
  // had no display before. The host's-own-window case clicks (1200, 100), on window 40 of pid 500.
  const std::vector<RefusedClick> cases = {
      {"another window came forward", [] { bring_to_front(51); }, 720, 450,
       {{"check", "desktop"}, {"code", "foreground_changed"},
        {"foreground_before", {{"pid", 600}, {"window", 41}}},
        {"foreground_after", {{"pid", 700}, {"window", 51}}}}},
      {"a display was added",
       [] { standin::desktop().displays.push_back({2, 1440, 0, 1920, 1080}); }, 720, 450,
       {{"check", "desktop"}, {"code", "topology_mismatch"},
        {"desktop_before", {{"width", 1440}, {"height", 900}}},
        {"desktop_after", {{"width", 3360}, {"height", 1080}}},
        {"displays_before", 1}, {"displays_after", 2}, {"display_index", 1},
        {"display_before", nullptr},
        {"display_after", {{"x", 1440}, {"y", 0}, {"width", 1920}, {"height", 1080}}}}},
      {"the foreground window moved", [] { window(41).x += 10; }, 720, 450,
       {{"check", "desktop"}, {"code", "foreground_changed"},
        {"foreground_frame_before", {{"x", 100}, {"y", 80}, {"width", 800}, {"height", 600}}},
        {"foreground_frame_after", {{"x", 110}, {"y", 80}, {"width", 800}, {"height", 600}}}}},
      {"the host's own window", [] {}, 1200, 100,
       {{"check", "pointer_target"}, {"code", "host_denied"},
        {"pointer_window", {{"pid", 500}, {"window", 40}}},
        {"foreground", {{"pid", 600}, {"window", 41}}}, {"host_pid", 500},
        {"host_owner_ancestry", {500, 1}}}},
      {"a panel of the host's grandchild",
       [] {
         auto& windows = standin::desktop().windows;
         // Inserted at the front of the window list, window 45 of pid 502 covers (150, 600) to
         // (250, 650) and so lies over the click at (160, 610). Its ancestry 502, 501, 500, 1
         // reaches the host's pid 500.
         windows.insert(windows.begin(), {45, 502, 3, 150, 600, 100, 50, true});
       },
       160, 610,
       {{"check", "pointer_target"}, {"code", "host_denied"},
        {"pointer_window", {{"pid", 502}, {"window", 45}}},
        {"foreground", {{"pid", 600}, {"window", 41}}}, {"host_pid", 500},
        {"host_owner_ancestry", {502, 501, 500, 1}}}},
      {"a window behind the foreground", [] {}, 1000, 750,
       {{"check", "pointer_target"}, {"code", "target_not_foreground"},
        {"pointer_window", {{"pid", 700}, {"window", 51}}},
        {"foreground", {{"pid", 600}, {"window", 41}}}, {"host_pid", 500}}},
      {"the pointer never arrived",
       [] {
         standin::set_post_hook([](const standin::PostedEvent& event) {
           if (event.type == 5) standin::desktop().pointer = {1000, 750};
         });
       },
       720, 450,
       {{"check", "pointer_arrival"}, {"code", "target_not_foreground"},
        {"point", {{"x", 720}, {"y", 450}}}, {"pointer_location", {{"x", 1000}, {"y", 750}}}}},
  };
  for (const RefusedClick& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reloads the desktop, clears any hook left by the case before and starts a fresh
    // session, so a window brought forward, an added display or a moved pointer does not carry
    // into the next case.
    load_desktop(pointer_desktop());
    standin::set_post_hook(nullptr);
    start_session();
    open_session();
    ASSERT_EQ(code_of(bind()), "ok");
    c.change();
    const json response = click(c.x, c.y);
    const json line = last_line();
    // The log's outcome is the same code the response carries in its error.
    EXPECT_EQ(line["outcome"], response["error"]["code"]);
    EXPECT_EQ(line["refusal"], c.refusal) << line.dump();
  }
  // Cleared after the loop as well, since the last case leaves its hook installed.
  standin::set_post_hook(nullptr);
}

TEST_F(DiagnosticLogTest, AnExpiredCaptureSaysWhenItExpired) {
  open_session();
  const json captured = call("capture_begin");
  standin::advance_clock_ms(15004);
  const json bound = call("frame_bind", {{"capture_token", captured["result"]["capture_token"]},
                                         {"binding_id", "b1"},
                                         {"image", {{"width", 1440}, {"height", 900}}},
                                         {"display", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}},
                                         {"topology_generation", 0}});
  ASSERT_EQ(code_of(bound), "capture_expired");
  const json refusal = last_line()["refusal"];
  EXPECT_EQ(refusal["check"], "capture_token");
  // The session clock runs in real time too, so the capture may have been presented a little
  // later than the 4 ms past its expiry that the test clock added.
  const uint64_t late = refusal["now_ms"].get<uint64_t>() - refusal["expires_ms"].get<uint64_t>();
  EXPECT_GE(late, 4u) << refusal.dump();
  EXPECT_LT(late, 1000u) << refusal.dump();
}

TEST_F(DiagnosticLogTest, OffItWritesNothingAndBuildsNoDetail) {
  // Uninstalls the sink that SetUp installed, so this test runs with the log off from its first
  // request.
  install_diagnostic_log(nullptr);
  open_session();
  ASSERT_EQ(code_of(bind()), "ok");
  bring_to_front(51);
  bool built = false;
  // refused() is handed a builder for the detail; with no log it must return the code unchanged
  // without calling the builder, which the flag built would record.
  EXPECT_EQ(refused(ErrorCode::foreground_changed, "desktop", [&] {
              built = true;
              return RefusalDetail();
            }),
            ErrorCode::foreground_changed);
  EXPECT_EQ(code_of(click(720, 450)), "foreground_changed");
  EXPECT_FALSE(built);
  // Nothing reached the file, neither from the direct refused() call nor from the session's
  // requests and the refused click.
  EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace qf::test
