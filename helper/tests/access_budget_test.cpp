// Each request's accessibility work within its time budget, on the virtual clock: hung
// applications (each call given up after the 0.25 s messaging timeout, and not asked again
// once two calls have timed out) and slow ones (a round-trip latency) no longer hold a
// listing, a snapshot, a read or an activation for tens of seconds.
#include "platform/macos_ax/access.h"
#include "platform/macos_ax/access_budget.h"
#include "session/access_budgets.h"
#include "standin/desktop.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

constexpr uint64_t kTimeoutNs = 250'000'000;

uint64_t ms_to_ns(uint64_t ms) { return ms * 1'000'000; }

class AccessBudgetTest : public A11yFixture {
 protected:
  // Notes (pid 600, window 41 with `children`) behind `hung` applications whose windows are
  // in front of it, each of which never answers.
  void load_behind_hung_apps(int hung, json children = json::array(),
                             json notes_extra = json::object()) {
    json windows = json::array();
    json processes = json::array();
    json apps = json::array();
    for (int i = 0; i < hung; ++i) {
      const int pid = 1000 + i;
      windows.push_back(server_window(static_cast<uint32_t>(100 + i), pid, {0, 0, 50, 50}));
      processes.push_back({{"pid", pid}, {"ppid", 1}, {"start_us", 1}});
      apps.push_back({{"pid", pid},
                      {"title", "Hung"},
                      {"timeout", true},
                      {"windows", {{{"number", 100 + i}, {"element", element("AXWindow")}}}}});
    }
    windows.push_back(server_window(41, 600));
    processes.push_back({{"pid", 600}, {"ppid", 1}, {"start_us", 1}});
    json window = element("AXWindow", {{"title", "Notes"}, {"actions", {"AXRaise"}}});
    window["frame"] = {100, 80, 800, 600};
    window["children"] = std::move(children);
    json notes = std::move(notes_extra);
    notes["pid"] = 600;
    notes["title"] = "Notes";
    notes["windows"] = {{{"number", 41}, {"element", window}}};
    apps.push_back(notes);
    load({{"windows", windows}, {"processes", processes}, {"apps", apps}});
  }

  // Sends the line; the response, and the virtual time it took in `elapsed_ns`.
  json timed(std::string_view line, uint64_t& elapsed_ns) {
    const uint64_t start = standin::clock_offset_ns();
    json response = request(line);
    elapsed_ns = standin::clock_offset_ns() - start;
    return response;
  }
};

json container(std::string_view role, json children) {
  json made = element(role);
  made["children"] = std::move(children);
  return made;
}

json buttons(int count) {
  json out = json::array();
  for (int i = 0; i < count; ++i) {
    out.push_back(element("AXButton", {{"title", "B" + std::to_string(i)}, {"actions", {"AXPress"}}}));
  }
  return out;
}

TEST_F(AccessBudgetTest, ListingOverAHundredHungApplicationsStopsAtItsBudgetTruncated) {
  load_behind_hung_apps(100);
  uint64_t elapsed = 0;
  const json response = timed(R"({"op":"a11y_list_windows","id":1})", elapsed);
  ASSERT_EQ(response["ok"], true) << response;
  EXPECT_EQ(response["result"]["truncated"], true);
  EXPECT_TRUE(response["result"]["windows"].empty());  // Notes is behind them all
  // Before: 100 applications at 0.25 s each, 25 s.
  EXPECT_LE(elapsed, ms_to_ns(kListingBudgetMs) + kTimeoutNs);
  EXPECT_GE(elapsed, ms_to_ns(kListingBudgetMs) - kTimeoutNs);

  // A few hung applications fit the budget: everything answering is listed, not truncated.
  load_behind_hung_apps(4);
  const json few = timed(R"({"op":"a11y_list_windows","id":2})", elapsed);
  EXPECT_EQ(few["result"]["truncated"], false);
  ASSERT_EQ(few["result"]["windows"].size(), 1u);
  EXPECT_EQ(elapsed, 4 * kTimeoutNs);
}

TEST_F(AccessBudgetTest, SnapshotAndReadOfAHungApplicationGiveUpAfterTwoTimeouts) {
  load_behind_hung_apps(0, buttons(3));
  const json taken = request(R"({"op":"a11y_snapshot","id":1})");
  ASSERT_EQ(taken["ok"], true) << taken;
  const std::string token = taken["result"]["tree_token"];
  standin::desktop().apps.back().timeout = true;

  // The application element, then its focused window: two timeouts, and the window cannot
  // be found; no third call is made (before: four, 1 s).
  uint64_t elapsed = 0;
  const json read = timed(R"({"op":"a11y_read","id":3,"node_ref":1,"tree_token":")" + token + R"("})",
                          elapsed);
  EXPECT_EQ(code_of(read), "target_not_foreground");
  EXPECT_EQ(elapsed, 2 * kTimeoutNs);
  const json snapshot = timed(R"({"op":"a11y_snapshot","id":4})", elapsed);
  EXPECT_EQ(code_of(snapshot), "target_not_foreground");
  EXPECT_EQ(elapsed, 2 * kTimeoutNs);
}

// A window of a slow application (2 ms a round trip, 4000 elements) would take tens of
// seconds to walk: the snapshot stops as its other budgets do, with what it has, and a read
// of the same window stops truncated too, both within their budgets.
TEST_F(AccessBudgetTest, WalksOfASlowApplicationStopTruncatedWithinTheirBudget) {
  json lists = json::array();
  for (int i = 0; i < 40; ++i) lists.push_back(container("AXList", buttons(99)));
  load_behind_hung_apps(0, lists, {{"round_trip_us", 2000}});
  uint64_t elapsed = 0;
  const json snapshot =
      timed(R"({"op":"a11y_snapshot","id":1,"max_nodes":4000,"max_depth":48})", elapsed);
  ASSERT_EQ(snapshot["ok"], true) << code_of(snapshot);
  EXPECT_EQ(snapshot["result"]["tree"]["truncated"], true);
  EXPECT_LT(snapshot["result"]["tree"]["node_count"], 4000);
  EXPECT_GT(snapshot["result"]["tree"]["node_count"], 100);
  EXPECT_LE(elapsed, ms_to_ns(kSnapshotBudgetMs));

  const std::string token = snapshot["result"]["tree_token"];
  const json read =
      timed(R"({"op":"a11y_read","id":2,"node_ref":0,"tree_token":")" + token + R"("})", elapsed);
  ASSERT_EQ(read["ok"], true) << code_of(read);
  EXPECT_EQ(read["result"]["truncated"], true);
  EXPECT_FALSE(read["result"]["text"].get<std::string>().empty());
  EXPECT_LE(elapsed, ms_to_ns(kReadBudgetMs));
}

TEST_F(AccessBudgetTest, ActivationAmongHungApplicationsEndsWithinItsBudget) {
  // Three hung applications: the activation's listings ask each twice, then leave them alone,
  // and the activation by id succeeds.
  load_behind_hung_apps(3);
  const json listed = request(R"({"op":"a11y_list_windows","id":1})");
  ASSERT_EQ(listed["result"]["windows"].size(), 1u) << listed;
  const std::string id = listed["result"]["windows"][0]["window_id"];
  uint64_t elapsed = 0;
  const json by_id = timed(R"({"op":"a11y_activate","id":2,"window_id":")" + id + R"("})", elapsed);
  EXPECT_EQ(by_id["ok"], true) << by_id;
  EXPECT_EQ(front_window(), 41u);
  EXPECT_LE(elapsed, 2 * 3 * kTimeoutNs);

  // A hundred: the title search cannot reach Notes in time and says the activation failed,
  // at its budget (before: 25 s of listing, then the activation).
  load_behind_hung_apps(100);
  const json by_title = timed(R"({"op":"a11y_activate","id":3,"title":"Notes"})", elapsed);
  EXPECT_EQ(code_of(by_title), "activate_failed");
  EXPECT_LE(elapsed, ms_to_ns(kActivationBudgetMs) + kTimeoutNs);
  EXPECT_NE(front_window(), 41u);
}

// Hung applications in front spend most of the budget, and the slow owner of the window
// answers past it: what it said of its windows may be partial, so the search by title cannot
// say the window is not there (before: "activate_not_found" after 5.1 s).
TEST_F(AccessBudgetTest, ActivationByTitleAnsweredPastItsBudgetFails) {
  load_behind_hung_apps(18, json::array(), {{"round_trip_us", 600000}});
  standin::desktop().apps.back().windows[0].element->attributes["AXTitle"] =
      std::string("Quarterly report");
  uint64_t elapsed = 0;
  const json response = timed(R"({"op":"a11y_activate","id":1,"title":"Quarterly"})", elapsed);
  EXPECT_EQ(code_of(response), "activate_failed");
  EXPECT_GT(elapsed, ms_to_ns(kActivationBudgetMs));  // Notes was asked, and answered late
  EXPECT_LE(elapsed, ms_to_ns(kActivationBudgetMs) + ms_to_ns(600));
  EXPECT_NE(front_window(), 41u);

  // With time to spare the same search finds it.
  load_behind_hung_apps(2);
  standin::desktop().apps.back().windows[0].element->attributes["AXTitle"] =
      std::string("Quarterly report");
  const json found = request(R"({"op":"a11y_activate","id":2,"title":"Quarterly"})");
  EXPECT_EQ(found["result"]["window"], 41) << found;
}

// The menus are read before the walk of a slow application can spend their time: all of
// them with time to spare, else as many as leave the walk its time, and the tree says so.
TEST_F(AccessBudgetTest, SnapshotOfASlowApplicationKeepsItsMenus) {
  struct Case {
    uint64_t round_trip_us;
    int menus;
    int buttons;
    std::size_t menus_shown;
  };
  for (const Case& c : {Case{100'000, 8, 40, 8}, Case{250'000, 12, 0, 7}}) {
    json menu_bar = element("AXMenuBar");
    for (int i = 0; i < c.menus; ++i) {
      menu_bar["children"].push_back(element("AXMenuBarItem", {{"title", "M" + std::to_string(i)}}));
    }
    load_behind_hung_apps(0, buttons(c.buttons),
                          {{"round_trip_us", c.round_trip_us}, {"menu_bar", menu_bar}});
    uint64_t elapsed = 0;
    const json snapshot = timed(R"({"op":"a11y_snapshot","id":1})", elapsed);
    ASSERT_EQ(snapshot["ok"], true) << c.round_trip_us << ": " << code_of(snapshot);
    const json& tree = snapshot["result"]["tree"];
    ASSERT_EQ(tree["menus"].size(), c.menus_shown) << c.round_trip_us;
    EXPECT_EQ(tree["menus"][0], "M0") << c.round_trip_us;
    EXPECT_EQ(tree["truncated"], true) << c.round_trip_us;
    EXPECT_EQ(tree["window_title"], "Notes") << c.round_trip_us;
    EXPECT_LE(elapsed, ms_to_ns(kSnapshotBudgetMs)) << c.round_trip_us;
  }
}

// A press that opens a menu or runs a modal loop is answered only when the loop ends: at the
// messaging timeout it counts as delivered, and not against the application, which answers on.
TEST_F(AccessBudgetTest, PressThatRunsAModalIsCommittedAndNoTimeout) {
  load_behind_hung_apps(
      0, {element("AXPopUpButton",
                  {{"title", "Size"}, {"actions", {"AXPress"}}, {"press_runs_modal", true}})});
  const json taken = request(R"({"op":"a11y_snapshot","id":1})");
  ASSERT_EQ(taken["ok"], true) << taken;
  const std::string token = taken["result"]["tree_token"];
  int presses = 0;
  standin::set_action_hook([&](const standin::ElementPtr&, const std::string&) { ++presses; });
  uint64_t elapsed = 0;
  const json pressed = timed(R"({"op":"a11y_act","id":2,"node_ref":1,"action":{"kind":"press"},"tree_token":")" +
                                 token + R"("})",
                             elapsed);
  EXPECT_EQ(pressed, success(2, {{"committed", true}}));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(elapsed, kTimeoutNs);

  // Within one request, two such presses leave the application trusted to answer.
  const AccessScope budget(kElementBudgetMs);
  Result<AXElement> application = open_application(600);
  ASSERT_TRUE(application.ok());
  Result<AXElement> window = find_window_element(application->get(), 41);
  ASSERT_TRUE(window.ok());
  const std::vector<AXElement> children = read_elements(window->get(), "AXChildren");
  ASSERT_EQ(children.size(), 1u);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(perform_action(children[0].get(), "AXPress").ok()) << i;
  EXPECT_EQ(read_text(children[0].get(), "AXTitle"), "Size");
  EXPECT_EQ(presses, 3);
  standin::set_action_hook(nullptr);
}

json huge_table(const char* title, int rows) {
  json table = element("AXTable", {{"title", title}, {"children_cost_us", 50}});
  table["frame"] = {100, 100, 400, 300};
  json& children = table["children"] = json::array();
  for (int i = 0; i < rows; ++i) children.push_back(element("AXRow", {{"title", "R" + std::to_string(i)}}));
  return table;
}

// A table of 20 000 rows cannot answer all its children within the messaging timeout: the
// table keeps its role, title and frame, its first rows come in ranges, its neighbours stay,
// and the application is not taken for hung, however many such tables there are.
TEST_F(AccessBudgetTest, HugeTablesKeepTheirNodeAndTheApplication) {
  load_behind_hung_apps(0, {buttons(1)[0], huge_table("Rows", 20000)});
  uint64_t elapsed = 0;
  // A node budget of 300 keeps the stand-in's own work (real time, which the budget counts
  // too) small on a loaded machine.
  const json snapshot = timed(R"({"op":"a11y_snapshot","id":1,"max_nodes":300})", elapsed);
  ASSERT_EQ(snapshot["ok"], true) << code_of(snapshot);
  const json& tree = snapshot["result"]["tree"];
  EXPECT_EQ(tree["truncated"], true);
  const json& children = tree["root"]["children"];
  ASSERT_EQ(children.size(), 2u) << tree;
  EXPECT_EQ(children[0]["title"], "B0");
  const json& table = children[1];
  EXPECT_EQ(table["role"], "AXTable");
  EXPECT_EQ(table["bounds"], json::parse("[0, 20, 400, 300]"));
  EXPECT_EQ(table["truncated"], true);
  ASSERT_GE(table["children"].size(), 200u);
  EXPECT_EQ(table["children"][0]["title"], "R0");
  EXPECT_EQ(table["children"][199]["title"], "R199");
  EXPECT_LE(elapsed, ms_to_ns(kSnapshotBudgetMs));

  // Three of them, their rows out of the depth budget: each costs a timeout, none a strike.
  // 6000 rows at 50 µs are already past the messaging timeout, and keep the stand-in's own
  // work (real time, which the budget counts too) small under the sanitizers.
  load_behind_hung_apps(0, {huge_table("A", 6000), huge_table("B", 6000), huge_table("C", 6000)});
  const json shallow =
      timed(R"({"op":"a11y_snapshot","id":2,"max_nodes":300,"max_depth":2})", elapsed);
  ASSERT_EQ(shallow["ok"], true) << code_of(shallow);
  const json& tables = shallow["result"]["tree"]["root"]["children"];
  ASSERT_EQ(tables.size(), 3u) << shallow;
  for (const json& one : tables) EXPECT_EQ(one["role"], "AXTable") << one;
  EXPECT_EQ(shallow["result"]["tree"]["window_title"], "Notes");
  EXPECT_LE(elapsed, ms_to_ns(kSnapshotBudgetMs));
}

// Handles read through the application element carry no timeout of their own: they wait the
// global one, which quillfern sets to the same 0.25 s (a Mac's default is about 6 s).
TEST_F(AccessBudgetTest, ChildElementsOfAHungApplicationWaitAQuarterSecondEach) {
  load_behind_hung_apps(0, buttons(1));
  Result<AXElement> application = open_application(600);
  ASSERT_TRUE(application.ok());
  Result<AXElement> window = find_window_element(application->get(), 41);
  ASSERT_TRUE(window.ok());
  const std::vector<AXElement> children = read_elements(window->get(), "AXChildren");
  ASSERT_EQ(children.size(), 1u);
  standin::desktop().apps.back().timeout = true;

  const uint64_t start = standin::clock_offset_ns();
  EXPECT_EQ(read_text(window->get(), "AXTitle"), std::nullopt);
  EXPECT_EQ(read_role(children[0].get()), "AXUnknown");
  EXPECT_TRUE(action_names(children[0].get()).empty());
  EXPECT_FALSE(element_frame(children[0].get()));
  EXPECT_EQ(standin::clock_offset_ns() - start, 4 * kTimeoutNs);
}

}  // namespace
}  // namespace qf::test
