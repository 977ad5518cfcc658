// The accessibility switches of an application through a session: turned on by the first
// snapshot that needs them and kept on, so that web content built after them is there, and
// put back as they were however the open state ends and whatever the request's budget says.
#include <variant>

#include "platform/macos_ax/access_budget.h"
#include "platform/macos_ax/snapshot.h"
#include "session/access_budgets.h"
#include "session/open_requests.h"
#include "standin/desktop.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

constexpr uint64_t kMs = 1'000'000;

class FullHierarchyTest : public A11yFixture {
 protected:
  // Notes (pid 600, both switches off, `app_extra`) in front, its window 41 holding `children`.
  void load_notes(json children, json app_extra = json::object()) {
    json window = element("AXWindow", {{"title", "Notes"}});
    window["frame"] = {100, 80, 800, 600};
    window["children"] = std::move(children);
    json app = std::move(app_extra);
    app["pid"] = 600;
    app["title"] = "Notes";
    app["manual_accessibility"] = false;
    app["enhanced_user_interface"] = false;
    app["windows"] = {{{"number", 41}, {"element", window}}};
    load({{"windows", {server_window(41, 600)}},
          {"processes", {{{"pid", 600}, {"ppid", 1}, {"start_us", 1}}}},
          {"apps", {app}}});
  }

  // The two switches as the application holds them now.
  static std::pair<bool, bool> switches() {
    const auto& attributes = standin::desktop().apps.front().element->attributes;
    return {std::get<bool>(attributes.at("AXManualAccessibility")),
            std::get<bool>(attributes.at("AXEnhancedUserInterface"))};
  }

  // A snapshot request; its tree, and the stand-in time it took in `elapsed_ns`.
  json snapshot_tree(uint64_t& elapsed_ns) {
    const uint64_t start = standin::clock_offset_ns();
    const json response = request(R"({"op":"a11y_snapshot","id":7})");
    elapsed_ns = standin::clock_offset_ns() - start;
    EXPECT_EQ(response["ok"], true) << response;
    return response["result"]["tree"];
  }
};

json web_area_with_button() {
  json web_area = element("AXWebArea");
  web_area["children"] = {element("AXButton", {{"title", "Go"}, {"actions", {"AXPress"}}})};
  return web_area;
}

bool shows(const json& tree, const char* title) {
  return tree.dump().find(std::string("\"") + title + "\"") != std::string::npos;
}

// Web content built 300 ms after the switches go on is in the first snapshot, which waits for
// it; the second finds it at once. Content that takes longer than the wait leaves the tree cut.
TEST_F(FullHierarchyTest, FirstSnapshotWaitsForWebContentAndLaterOnesFindIt) {
  struct Case {
    uint64_t build_ms;
    bool filled;
    uint64_t first_wait_ns;  // what the first snapshot waits, in 50 ms steps
  };
  for (const Case& c : {Case{300, true, 300 * kMs}, Case{5000, false, 1000 * kMs}}) {
    load_notes({web_area_with_button()}, {{"accessibility_build_ms", c.build_ms}});
    uint64_t elapsed = 0;
    const json first = snapshot_tree(elapsed);
    EXPECT_EQ(shows(first, "Go"), c.filled) << c.build_ms << ": " << first;
    EXPECT_EQ(first["truncated"], !c.filled) << c.build_ms;
    EXPECT_GE(elapsed, c.first_wait_ns) << c.build_ms;
    EXPECT_LT(elapsed, c.first_wait_ns + 50 * kMs) << c.build_ms;
    EXPECT_EQ(switches(), std::pair(true, true)) << c.build_ms;

    // The switches stay on: nothing is written again, and nothing is waited for.
    standin::advance_clock_ms(c.build_ms);
    int writes = 0;
    standin::set_action_hook([&](const standin::ElementPtr&, const std::string&) { ++writes; });
    const json second = snapshot_tree(elapsed);
    standin::set_action_hook(nullptr);
    EXPECT_TRUE(shows(second, "Go")) << c.build_ms;
    EXPECT_EQ(second["truncated"], false) << c.build_ms;
    EXPECT_EQ(elapsed, 0u) << c.build_ms;
    EXPECT_EQ(writes, 0) << c.build_ms;

    EXPECT_EQ(code_of(request(R"({"op":"close","id":8})")), "ok");
    EXPECT_EQ(switches(), std::pair(false, false)) << c.build_ms;
    start_session();
    open_session();
  }
}

// Every end of the open state puts the switches back, and only the ones it turned on.
TEST_F(FullHierarchyTest, EndOfTheOpenStatePutsTheSwitchesBack) {
  struct Case {
    const char* what;
    bool close;  // else the process's way out
  };
  for (const Case& c : {Case{"close", true}, Case{"way out of the process", false}}) {
    load_notes({web_area_with_button()});
    standin::desktop().apps.front().element->attributes["AXEnhancedUserInterface"] = true;
    uint64_t elapsed = 0;
    snapshot_tree(elapsed);
    EXPECT_EQ(switches(), std::pair(true, true)) << c.what;
    if (c.close) {
      EXPECT_EQ(code_of(request(R"({"op":"close","id":8})")), "ok") << c.what;
    } else {
      tear_down_session();
    }
    EXPECT_EQ(switches(), std::pair(false, true)) << c.what;  // the one already on stays on
    start_session();
    open_session();
  }
}

// A snapshot that spends its whole budget on a slow application still owes the switches: put
// back right after it outside a session, and at close inside one.
TEST_F(FullHierarchyTest, SwitchesGoBackAfterASnapshotThatSpentItsBudget) {
  json lists = json::array();
  for (int i = 0; i < 40; ++i) {
    json list = element("AXList");
    for (int j = 0; j < 99; ++j) {
      list["children"].push_back(element("AXButton", {{"title", "B"}, {"actions", {"AXPress"}}}));
    }
    lists.push_back(std::move(list));
  }
  const SnapshotLimits limits{4000, 48, true};
  load_notes(lists, {{"round_trip_us", 2000}});
  {
    const AccessScope budget(kSnapshotBudgetMs);
    const Result<TreeSnapshot> taken = take_snapshot(kHost, WindowKey{600, 41}, limits);
    ASSERT_TRUE(taken.ok());
    EXPECT_TRUE(taken->truncated);
  }
  EXPECT_EQ(switches(), std::pair(false, false));

  load_notes(lists, {{"round_trip_us", 2000}});
  const json taken = request(R"({"op":"a11y_snapshot","id":7,"max_nodes":4000,"max_depth":48})");
  ASSERT_EQ(taken["ok"], true) << code_of(taken);
  EXPECT_EQ(taken["result"]["tree"]["truncated"], true);
  EXPECT_EQ(code_of(request(R"({"op":"close","id":8})")), "ok");
  EXPECT_EQ(switches(), std::pair(false, false));
}

}  // namespace
}  // namespace qf::test
