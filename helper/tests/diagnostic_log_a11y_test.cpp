// The diagnostic log of accessibility requests against an application that never answers:
// the line names it by pid with its timeouts and whether the request stopped asking it, and
// counts the round trips that went out.
#include "diagnostics/diagnostic_log.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/macos_ax/access.h"
#include "platform/macos_ax/access_budget.h"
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
  // The read gave up after the two timeouts without trying a third call.
  EXPECT_EQ(stalled["stalled_apps"], json::array({{{"pid", 600}, {"timeouts", 2}, {"skipped", nullptr}}}))
      << stalled.dump();
  EXPECT_EQ(stalled["round_trips"], 2);
}

// Activation by pid also considers the process's ancestors; one that owns no window (here
// pid 1) has nothing to offer and is not asked, so it cannot show up as a stalled application.
TEST_F(StalledAppsLogTest, OnlyApplicationsAskedAndSilentAreNamed) {
  const json activated = request(R"({"op":"a11y_activate","id":1,"pid":600})");
  ASSERT_EQ(activated["ok"], true) << activated;
  const json line = last_line();
  EXPECT_EQ(line["op"], "a11y_activate");
  EXPECT_FALSE(line.contains("stalled_apps")) << line.dump();
}

struct Stall {
  const char* what;
  uint64_t budget_ms;
  int calls;  // each one times out when it goes out
  json stalled;
  uint64_t round_trips;
};

TEST_F(StalledAppsLogTest, CallsNotMadeSayWhyTheyWereSkipped) {
  const std::vector<Stall> cases = {
      {"two timeouts, then no more calls", 60000, 4,
       {{"pid", 600}, {"timeouts", 2}, {"skipped", "unresponsive"}}, 2},
      {"the request's time already spent", 0, 2,
       {{"pid", 600}, {"timeouts", 0}, {"skipped", "out_of_time"}}, 0},
  };
  const AXElement app = AXElement::adopt(AXUIElementCreateApplication(600));
  for (const Stall& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const AccessScope scope(c.budget_ms);
      RequestLog log(9, "a11y_read");
      for (int i = 0; i < c.calls; ++i) {
        (void)ask(app.get(), [] { return kAXErrorCannotComplete; });
      }
      log.finish(ErrorCode::target_not_foreground);
    }
    const json line = last_line();
    EXPECT_EQ(line["stalled_apps"], json::array({c.stalled})) << line.dump();
    EXPECT_EQ(line["round_trips"], c.round_trips);
  }
}

}  // namespace
}  // namespace qf::test
