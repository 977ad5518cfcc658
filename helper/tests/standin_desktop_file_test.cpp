// The desktop file named by QUILLFERN_STANDIN_DESKTOP as a driver uses it: the stand-in
// re-reads it before a platform call once it was replaced; a file that is gone, unreadable,
// not JSON or not a valid desktop leaves the previous desktop; a file without `pointer`
// keeps the pointer where events moved it; a lower clock_advance_ms never moves time back.
// The quillfern binary reads the same variable and re-reads the file between requests.
// Every refusal says why, naming the member, in PATH.refused and in the binary's diagnostic
// log, and never on its standard output or error.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/macos/cf_ref.h"
#include "standin/desktop.h"
#include "standin/desktop_refusal.h"
#include "support/quillfern_process.h"

namespace {

using namespace standin;

class StandinDesktopFile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_desktop();
    char dir[] = "/tmp/standin_desktop_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/desktop.json";
  }
  void TearDown() override {
    unsetenv("QUILLFERN_STANDIN_DESKTOP");
    std::remove(path_.c_str());
    std::remove((dir_ + "/next.json").c_str());
    std::remove(refused_path().c_str());
    std::remove((dir_ + "/q.log").c_str());
    rmdir(path_.c_str());
    rmdir(dir_.c_str());
  }

  // Writes a new file beside the desktop file and renames it over, as a driver should.
  void replace(const std::string& text) {
    const std::string next = dir_ + "/next.json";
    {
      std::ofstream out(next, std::ios::binary | std::ios::trunc);
      out << text;
    }
    ASSERT_EQ(std::rename(next.c_str(), path_.c_str()), 0);
  }

  void use_file() { setenv("QUILLFERN_STANDIN_DESKTOP", path_.c_str(), 1); }

  std::string refused_path() const { return path_ + ".refused"; }
  // What PATH.refused says, or "" when there is none.
  std::string refused_reason() const {
    std::ifstream in(refused_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Any platform call looks at the file first.
  static uint32_t display_count() {
    uint32_t count = 0;
    EXPECT_EQ(CGGetActiveDisplayList(0, nullptr, &count), kCGErrorSuccess);
    return count;
  }

  static std::string displays(int n) {
    std::string list;
    for (int i = 1; i <= n; ++i) {
      list += (i > 1 ? "," : "") + std::string(R"({"id": )") + std::to_string(i) +
              R"(, "x": 0, "y": 0, "width": 100, "height": 100})";
    }
    return R"({"displays": [)" + list + "]}";
  }

  std::string dir_;
  std::string path_;
};

TEST_F(StandinDesktopFile, ReplacedFileIsReadBeforeTheNextCall) {
  replace(displays(2));
  use_file();
  EXPECT_EQ(display_count(), 2u);
  replace(displays(3));
  EXPECT_EQ(display_count(), 3u);
  desktop().displays.clear();  // an unchanged file is not read again
  EXPECT_EQ(display_count(), 0u);
  replace(displays(1));
  EXPECT_EQ(display_count(), 1u);
}

TEST_F(StandinDesktopFile, BadFileKeepsThePreviousDesktop) {
  replace(displays(2));
  use_file();
  ASSERT_EQ(display_count(), 2u);

  replace(R"({"displays": [)");  // cut short
  EXPECT_EQ(display_count(), 2u);
  replace(R"({"displays": [], "colour": "blue"})");  // JSON, but not a desktop
  EXPECT_EQ(display_count(), 2u);
  ASSERT_EQ(std::remove(path_.c_str()), 0);  // gone
  EXPECT_EQ(display_count(), 2u);
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);  // there, but not readable as a file
  EXPECT_EQ(display_count(), 2u);
  ASSERT_EQ(rmdir(path_.c_str()), 0);

  replace(displays(4));  // a good file again is taken at once
  EXPECT_EQ(display_count(), 4u);
}

std::vector<std::pair<std::string, std::string>>& heard() {
  static std::vector<std::pair<std::string, std::string>> reasons;
  return reasons;
}

TEST_F(StandinDesktopFile, RefusalSaysWhyBesideTheFileAndToTheListenerOnce) {
  heard().clear();
  set_desktop_refusal_listener([](const std::string& path, const std::string& reason) {
    heard().emplace_back(path, reason);
  });
  replace(displays(1));
  use_file();
  ASSERT_EQ(display_count(), 1u);
  EXPECT_FALSE(std::ifstream(refused_path()).good());

  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // the beginning of the reason
  };
  const std::vector<Case> cases = {
      {"an unknown member",
       R"({"apps": [{"pid": 600, "windows": [{"number": 41, "element": {"titel": "Notes"}}]}]})",
       R"(desktop: apps[0].windows[0].element: unknown member "titel")"},
      {"a contradiction", R"({"displays": [{"id": 1, "x": 0, "y": 0, "width": 9, "height": 9},)"
                          R"( {"id": 1, "x": 9, "y": 0, "width": 9, "height": 9}]})",
       "desktop: displays[1]: repeats display id 1"},
      {"a half-written file", R"({"displays": [{"id": 1, "x": 0)",
       "desktop: not JSON: [json.exception.parse_error.101] parse error at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard().clear();
    replace(c.text);
    EXPECT_EQ(display_count(), 1u);
    EXPECT_EQ(display_count(), 1u);  // looked at again, said once
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].first, path_);
    EXPECT_EQ(heard()[0].second.rfind(c.reason, 0), 0u) << heard()[0].second;
    EXPECT_EQ(refused_reason(), heard()[0].second + "\n");
  }

  heard().clear();
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  EXPECT_EQ(display_count(), 1u);
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].second, "desktop: the file cannot be read: No such file or directory");

  replace(displays(2));  // taken: the reason beside it goes
  EXPECT_EQ(display_count(), 2u);
  EXPECT_FALSE(std::ifstream(refused_path()).good());
  set_desktop_refusal_listener(nullptr);
}

// What the binary's diagnostic log says, by event.
std::vector<nlohmann::json> logged(const std::string& path, const std::string& event) {
  std::vector<nlohmann::json> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    nlohmann::json parsed = nlohmann::json::parse(line);
    if (parsed["event"] == event) lines.push_back(std::move(parsed));
  }
  return lines;
}

TEST_F(StandinDesktopFile, PointerKeptAndClockNeverGoesBack) {
  replace(R"({"pointer": {"x": 5, "y": 5}, "clock_advance_ms": 5000})");
  use_file();
  EXPECT_EQ(display_count(), 0u);
  EXPECT_EQ(desktop().pointer.x, 5);
  const uint64_t before = clock_offset_ns();
  {
    auto move = qf::CFRef<CGEventRef>::adopt(
        CGEventCreateMouseEvent(nullptr, kCGEventMouseMoved, CGPointMake(640, 360), kCGMouseButtonLeft));
    CGEventPost(kCGHIDEventTap, move.get());
  }
  replace(R"({"clock_advance_ms": 1000, "trusted": false})");
  EXPECT_EQ(display_count(), 0u);
  EXPECT_FALSE(desktop().trusted) << "the new file was read";
  EXPECT_EQ(desktop().pointer.x, 640) << "no pointer in the file: it stays where it was moved";
  EXPECT_EQ(desktop().pointer.y, 360);
  EXPECT_EQ(clock_offset_ns(), before) << "a lower advance does not move time back";
  replace(R"({"clock_advance_ms": 7000})");
  EXPECT_EQ(display_count(), 0u);
  EXPECT_EQ(clock_offset_ns() - before, 2000000000u);
}

TEST_F(StandinDesktopFile, QuillfernBinaryFollowsTheFile) {
  replace(R"({"trusted": false})");
  qf::test::QuillfernProcess quillfern({"--host-pid", std::to_string(getpid())},
                                       {{"QUILLFERN_STANDIN_DESKTOP", path_}});
  EXPECT_EQ(quillfern.request(R"({"op":"a11y_probe","id":1})"),
            R"({"error":{"code":"macos_accessibility_denied"},"id":1,"ok":false})");
  replace(R"({"faults": {"system_wide": true}})");
  EXPECT_EQ(quillfern.request(R"({"op":"a11y_probe","id":2})"),
            R"({"error":{"code":"a11y_unavailable"},"id":2,"ok":false})");
  replace(R"({"displays": [{"id": 1, "x": 0, "y": 0, "width": 1440, "height": 900}]})");
  EXPECT_EQ(quillfern.request(R"({"op":"a11y_probe","id":3})"), R"({"id":3,"ok":true,"result":{}})");
  quillfern.close_input();
  const qf::test::ExitReport report = quillfern.wait_exit();
  EXPECT_TRUE(report.exited);
  EXPECT_EQ(report.stderr_text, "");
}

TEST_F(StandinDesktopFile, QuillfernBinaryLogsWhyItRefusedAFile) {
  const std::string log = dir_ + "/q.log";
  replace(R"({"trusted": false, "colour": "blue"})");  // refused before the log exists
  qf::test::QuillfernProcess quillfern({"--host-pid", std::to_string(getpid()), "--log-file", log},
                                       {{"QUILLFERN_STANDIN_DESKTOP", path_}});
  EXPECT_EQ(quillfern.request(R"({"op":"a11y_probe","id":1})"), R"({"id":1,"ok":true,"result":{}})");
  replace(R"({"trusted": false, "processes": [{"pid": 500}]})");
  EXPECT_EQ(quillfern.request(R"({"op":"a11y_probe","id":2})"), R"({"id":2,"ok":true,"result":{}})");
  EXPECT_EQ(refused_reason(), "desktop: processes[0].ppid: missing\n");
  quillfern.close_input();
  const qf::test::ExitReport report = quillfern.wait_exit();
  EXPECT_TRUE(report.exited);
  EXPECT_EQ(report.stderr_text, "");
  EXPECT_EQ(report.stdout_rest, "");

  const std::vector<nlohmann::json> refusals = logged(log, "desktop_refused");
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0]["file"], path_);
  EXPECT_EQ(refusals[0]["reason"], "desktop: top level: unknown member \"colour\"");
  EXPECT_EQ(refusals[1]["reason"], "desktop: processes[0].ppid: missing");
}

}  // namespace
