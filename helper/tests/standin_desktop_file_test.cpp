// The desktop file named by QUILLFERN_STANDIN_DESKTOP as a driver uses it: the stand-in
// re-reads it before a platform call once it was replaced; a file that is gone, unreadable,
// not JSON or not a valid desktop leaves the previous desktop; a file without `pointer`
// keeps the pointer where events moved it; a lower clock_advance_ms never moves time back.
// The quillfern binary reads the same variable and re-reads the file between requests.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/macos/cf_ref.h"
#include "standin/desktop.h"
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

}  // namespace
