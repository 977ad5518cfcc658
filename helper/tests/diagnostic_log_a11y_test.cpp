// The diagnostic log of accessibility requests against an application that never answers:
// the line names it by pid with its timeouts and whether the request stopped asking it, and
// counts the round trips that went out.
#include "diagnostics/diagnostic_log.h"

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "standin/desktop.h"
#include "support/a11y_fixture.h"
#include "support/quillfern_process.h"

namespace qf::test {
namespace {

using nlohmann::json;

class StalledAppsLogTest : public A11yFixture {
 protected:
  void SetUp() override {
    A11yFixture::SetUp();
    path_ = make_scratch_dir() + "/q.log";
    sink_ = std::make_unique<LogSink>(path_);
    install_diagnostic_log(sink_.get());
    json notes_window = element("AXWindow", {{"title", "Notes"}});
    notes_window["frame"] = {100, 80, 800, 600};
    load({{"windows", {server_window(41, 600)}},
          {"processes", {{{"pid", 600}, {"ppid", 1}, {"start_us", 1}}}},
          {"apps", {{{"pid", 600}, {"title", "Notes"},
                     {"windows", {{{"number", 41}, {"element", notes_window}}}}}}}});
  }
  void TearDown() override {
    install_diagnostic_log(nullptr);
    A11yFixture::TearDown();
  }
  json last_line() const {
    std::ifstream file(path_);
    std::string line, last;
    while (std::getline(file, line)) last = line;
    return json::parse(last);
  }

  std::string path_;
  std::unique_ptr<LogSink> sink_;
};

TEST_F(StalledAppsLogTest, AnApplicationThatStopsAnsweringIsNamedByPid) {
  const json taken = request(R"({"op":"a11y_snapshot","id":1})");
  ASSERT_EQ(taken["ok"], true) << taken;
  const json answered = last_line();
  EXPECT_GT(answered["round_trips"].get<uint64_t>(), 0u) << answered.dump();
  EXPECT_FALSE(answered.contains("stalled_apps")) << answered.dump();

  standin::desktop().apps.back().timeout = true;
  const std::string token = taken["result"]["tree_token"];
  EXPECT_EQ(error_of(R"({"op":"a11y_read","id":2,"node_ref":0,"tree_token":")" + token + R"("})"),
            "target_not_foreground");
  const json stalled = last_line();
  EXPECT_EQ(stalled["stalled_apps"], json::array({{{"pid", 600}, {"timeouts", 2}, {"skipped", "unresponsive"}}}))
      << stalled.dump();
}

}  // namespace
}  // namespace qf::test
