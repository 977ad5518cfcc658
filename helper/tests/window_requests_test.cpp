// a11y_list_windows and a11y_activate as a host sees them, against the demo desktop: Notes
// (pid 600, window 41) in front, Mail (pid 700) with Inbox 51 behind it and Drafts 52
// minimized, the host (pid 500) with window 40.
#include "standin/desktop.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

class WindowRequestsTest : public A11yFixture {
 protected:
  void SetUp() override {
    A11yFixture::SetUp();
    load_demo();
  }

  json list(const std::string& members = "") {
    return request(R"({"op":"a11y_list_windows","id":3)" + members + "}");
  }
  json activate(const std::string& members) {
    return request(R"({"op":"a11y_activate","id":4,)" + members + "}");
  }
  std::string window_id_of(const json& rows, uint64_t window) {
    for (const json& row : rows) {
      if (row["native_window_id"] == std::to_string(window)) return row["window_id"];
    }
    ADD_FAILURE() << "window " << window << " not in " << rows;
    return "";
  }
  // Keeps Notes' window in front whatever is raised.
  static void pin_notes_in_front() {
    standin::set_action_hook([](const standin::ElementPtr&, const std::string&) { put_in_front(41); });
  }
  void take_tree() { ASSERT_EQ(request(R"({"op":"a11y_snapshot","id":2})")["ok"], true); }
};

TEST_F(WindowRequestsTest, ListsApplicationWindowsWithFreshIds) {
  const json response = list();
  ASSERT_EQ(response["ok"], true) << response;
  const json& result = response["result"];
  EXPECT_EQ(result["platform"], "darwin-quartz");
  EXPECT_EQ(result["truncated"], false);
  ASSERT_EQ(result["windows"].size(), 2u);  // no host window, no minimized one
  json notes = result["windows"][0];
  const std::string id = notes["window_id"];
  EXPECT_EQ(id.size(), 23u);
  EXPECT_EQ(id.substr(0, 7), "window_");
  notes.erase("window_id");
  EXPECT_EQ(notes, json::parse(R"({"app_name": "Notes", "bounds": [100, 80, 800, 600],
    "frontmost": true, "minimized": false, "native_window_id": "41", "pid": 600,
    "title": "Notes"})"));
  EXPECT_EQ(result["windows"][1]["title"], "Inbox");

  const json again = list(R"(,"include_minimized":true)")["result"]["windows"];
  ASSERT_EQ(again.size(), 3u);
  EXPECT_NE(again[0]["window_id"], id);  // a new id for every listing
  EXPECT_EQ(again[2]["minimized"], true);
  EXPECT_EQ(list(R"(,"pid":700,"title":"  DRAFT ","include_minimized":true)")["result"]["windows"].size(), 1u);
}

TEST_F(WindowRequestsTest, ListingChecksItsArgumentsFirstAndKeepsTheTree) {
  session().open.reset();
  EXPECT_EQ(error_of(R"({"op":"a11y_list_windows","id":3,"pid":0})"), "invalid_request");
  EXPECT_EQ(error_of(R"({"op":"a11y_list_windows","id":3,"title":" x "})"), "invalid_request");
  EXPECT_EQ(error_of(R"({"op":"a11y_list_windows","id":3})"), "invalid_state");
  session().open = OpenState{{}, kHost};

  take_tree();
  ASSERT_EQ(list()["ok"], true);
  EXPECT_TRUE(session().tree.has_value());  // no epoch step
  standin::desktop().session = standin::SessionState{true, std::nullopt};
  EXPECT_EQ(list()["error"]["code"], "screen_locked");
}

TEST_F(WindowRequestsTest, ActivatesByIdUntilTheIdExpires) {
  const std::string inbox = window_id_of(list()["result"]["windows"], 51);
  const json response = activate(R"("window_id":")" + inbox + R"(")");
  ASSERT_EQ(response["ok"], true) << response;
  EXPECT_EQ(response["result"], json::parse(R"({"app_name": "Mail", "pid": 700, "window": 51,
    "window_id": ")" + inbox + R"(", "window_title": "Inbox"})"));
  EXPECT_EQ(front_window(), 51u);

  take_tree();
  standin::advance_clock_ms(60000);
  EXPECT_EQ(activate(R"("window_id":")" + inbox + R"(")")["error"]["code"], "window_stale");
  EXPECT_FALSE(session().tree.has_value());  // the epoch step came first
}

TEST_F(WindowRequestsTest, IdsPushedOutOfTheRingAreStale) {
  const std::string first = window_id_of(list()["result"]["windows"], 51);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(list()["ok"], true);  // 512 entries: still there
  EXPECT_EQ(activate(R"("window_id":")" + first + R"(")")["ok"], true);
  ASSERT_EQ(list()["ok"], true);  // two more entries push out the two oldest
  EXPECT_EQ(activate(R"("window_id":")" + first + R"(")")["error"]["code"], "window_stale");
}

TEST_F(WindowRequestsTest, ArgumentsAreCheckedBeforeAnythingChanges) {
  const std::string inbox = window_id_of(list()["result"]["windows"], 51);
  take_tree();
  for (const std::string& members :
       {R"("window_id":")" + inbox + R"(","title":"Inbox")", R"("window_id":")" + inbox + R"(","pid":700)",
        R"("window_id":")" + inbox + R"(","unique":true)", std::string(R"("unique":true)"),
        std::string(R"("pid":0)"), std::string(R"("title":"I")")}) {
    EXPECT_EQ(activate(members)["error"]["code"], "invalid_request") << members;
  }
  EXPECT_TRUE(session().tree.has_value());
  EXPECT_EQ(front_window(), 41u);
}

TEST_F(WindowRequestsTest, AmbiguousUniqueMatchOffersRowsThatActivateById) {
  const json response = activate(R"("unique":true,"title":"mail")");
  ASSERT_EQ(response["error"]["code"], "activate_ambiguous") << response;
  EXPECT_EQ(response["error"]["truncated"], false);
  const json& candidates = response["error"]["candidates"];
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0]["title"], "Inbox");
  EXPECT_EQ(candidates[1]["title"], "Drafts");

  const std::string drafts = candidates[1]["window_id"];
  const json activated = activate(R"("window_id":")" + drafts + R"(")");
  ASSERT_EQ(activated["ok"], true) << activated;
  EXPECT_EQ(activated["result"]["window"], 52);
  EXPECT_EQ(front_window(), 52u);
  EXPECT_TRUE(standin::desktop().windows[1].on_screen);
}

TEST_F(WindowRequestsTest, UniqueMatchActivatesAndDescribesTheWindow) {
  const json response = activate(R"("unique":true,"title":"Inbox")");
  ASSERT_EQ(response["ok"], true) << response;
  const std::string id = response["result"]["window_id"];
  EXPECT_EQ(id.substr(0, 7), "window_");
  EXPECT_EQ(response["result"]["window"], 51);
  // The new row's id names the window for later requests.
  EXPECT_EQ(activate(R"("window_id":")" + id + R"(")")["ok"], true);
  EXPECT_EQ(activate(R"("unique":true,"title":"Nothing like it")")["error"]["code"],
            "activate_not_found");
}

TEST_F(WindowRequestsTest, ActivatesByProcessAndTitle) {
  const json by_pid = activate(R"("pid":700)");
  ASSERT_EQ(by_pid["ok"], true) << by_pid;
  // Inbox is larger than the minimized Drafts, whose area counts as 0.
  EXPECT_EQ(by_pid["result"], json::parse(R"({"app_name": "Mail", "pid": 700, "window": 51,
    "window_title": "Inbox"})"));
  EXPECT_EQ(front_window(), 51u);

  const json by_title = activate(R"("title":"NOTES")");  // the application name matches
  ASSERT_EQ(by_title["ok"], true) << by_title;
  EXPECT_EQ(by_title["result"]["window"], 41);
  EXPECT_EQ(activate(R"("title":"Nothing like it")")["error"]["code"], "activate_not_found");

  // A helper process of Mail without windows of its own: its parent's window is chosen.
  standin::desktop().processes.push_back(standin::Process{701, 700, 9});
  EXPECT_EQ(activate(R"("pid":701)")["result"]["window"], 51);
}

TEST_F(WindowRequestsTest, HostOwnedWindowsAreRefused) {
  // The host (pid 500) and a child of it (pid 501) with windows titled like Notes' own.
  json description = standin::demo_desktop_json();
  description["processes"].push_back({{"pid", 501}, {"ppid", 500}, {"start_us", 5}});
  description["windows"].push_back(server_window(61, 501, {0, 0, 300, 300}));
  description["apps"].push_back(
      {{"pid", 501}, {"title", "Helper"},
       {"windows", {{{"number", 61}, {"element", element("AXWindow", {{"title", "Host notes"}})}}}}});
  load(description);

  EXPECT_EQ(activate(R"("title":"Helper")")["error"]["code"], "host_denied");
  EXPECT_EQ(activate(R"("pid":501)")["error"]["code"], "host_denied");
  EXPECT_EQ(activate(R"("unique":true,"title":"Helper")")["error"]["code"], "host_denied");
  // A host window and one other matching: the other one.
  const json other = activate(R"("unique":true,"title":"notes")");
  ASSERT_EQ(other["ok"], true) << other;
  EXPECT_EQ(other["result"]["window"], 41);
  const json listed = list();
  for (const json& row : listed["result"]["windows"]) EXPECT_NE(row["pid"], 501);
}

// The agent application that started the host (through a launcher) is the host's side too:
// its windows are refused and left out of the list as the host's own are.
TEST_F(WindowRequestsTest, WindowsOfTheApplicationThatStartedTheHostAreRefused) {
  json description = standin::demo_desktop_json();
  for (json& process : description["processes"]) {
    if (process["pid"] == 500) process["ppid"] = 460;
  }
  description["processes"].push_back({{"pid", 460}, {"ppid", 450}, {"start_us", 4}});
  description["processes"].push_back({{"pid", 450}, {"ppid", 1}, {"start_us", 3}});
  description["windows"].insert(description["windows"].begin(), server_window(61, 450, {0, 0, 300, 300}));
  description["apps"].push_back(
      {{"pid", 450}, {"title", "Agent"},
       {"windows", {{{"number", 61}, {"element", element("AXWindow", {{"title", "Chat"}, {"actions", {"AXRaise"}}})}}}}});
  load(description);
  EXPECT_EQ(activate(R"("pid":450)")["error"]["code"], "host_denied");
  EXPECT_EQ(activate(R"("title":"Chat")")["error"]["code"], "host_denied");
  EXPECT_EQ(request(R"({"op":"a11y_snapshot","id":2})")["error"]["code"], "host_denied");
  const json listed = list();
  ASSERT_EQ(listed["ok"], true) << listed;
  for (const json& row : listed["result"]["windows"]) EXPECT_NE(row["pid"], 450);
}

// Mail lists its windows as [62, 61]; 61, the larger, is the one activation by pid chooses.
// Raising it and then making Mail frontmost must leave it on top, as on a Mac, where the
// application comes forward with its windows in their stacking order.
TEST_F(WindowRequestsTest, ActivatesAWindowThatIsNotFirstInItsApplicationsList) {
  json description = standin::demo_desktop_json();
  description["windows"] = {server_window(41, 600), server_window(62, 700, {60, 60, 300, 200}),
                            server_window(61, 700, {40, 40, 900, 700}),
                            server_window(40, 500, {1020, 40, 400, 160})};
  for (json& app : description["apps"]) {
    if (app["pid"] != 700) continue;
    app["focused_window"] = 62;
    app["windows"] = {
        {{"number", 62}, {"element", element("AXWindow", {{"title", "Note"}, {"frame", {60, 60, 300, 200}},
                                                         {"actions", {"AXRaise"}}})}},
        {{"number", 61}, {"element", element("AXWindow", {{"title", "Mailbox"}, {"frame", {40, 40, 900, 700}},
                                                         {"actions", {"AXRaise"}}})}}};
  }
  struct Case {
    const char* what;
    const char* members;
  };
  for (const Case& c : {Case{"by pid", R"("pid":700)"}, Case{"by title", R"("title":"Mailbox")"},
                        Case{"by unique match", R"("unique":true,"title":"Mailbox")"}}) {
    load(description);
    const uint64_t before = standin::clock_offset_ns();
    const json response = activate(c.members);
    ASSERT_EQ(response["ok"], true) << c.what << ": " << response;
    EXPECT_EQ(response["result"]["window"], 61) << c.what;
    EXPECT_EQ(response["result"]["window_title"], "Mailbox") << c.what;
    EXPECT_EQ(front_window(), 61u) << c.what;
    EXPECT_EQ(standin::clock_offset_ns(), before) << c.what << ": in front at the first check";
  }
}

// Finder as recorded on a Mac: besides its ordinary window it owns a desktop-layer window the
// size of the screen, and its accessibility windows may name ones on another space or unknown
// to the window server. A listing shows none of those, and no activation chooses them, though
// each is larger than the ordinary window (before: the desktop window, then "activate_failed"
// after waiting 4.5 s).
TEST_F(WindowRequestsTest, ActivationChoosesOnlyWindowsTheListingShows) {
  json description = standin::demo_desktop_json();
  description["processes"].push_back({{"pid", 800}, {"ppid", 1}, {"start_us", 8}});
  description["windows"].push_back(server_window(31, 800, {200, 200, 600, 400}));
  description["windows"].push_back(server_window(32, 800, {0, 0, 1400, 880}, {{"on_screen", false}}));
  description["windows"].push_back(
      server_window(30, 800, {0, 0, 1440, 900}, {{"layer", -2147483603}}));
  const auto window = [](uint32_t number, const char* title, std::array<double, 4> frame) {
    return json{{"number", number},
                {"element", element("AXWindow", {{"title", title}, {"frame", frame},
                                                 {"actions", {"AXRaise"}}})}};
  };
  description["apps"].push_back({{"pid", 800},
                                 {"title", "Finder"},
                                 {"windows", {window(30, "", {0, 0, 1440, 900}),
                                              window(32, "Elsewhere", {0, 0, 1400, 880}),
                                              window(33, "Unknown", {0, 0, 1300, 800}),
                                              window(31, "Documents", {200, 200, 600, 400})}}});
  struct Case {
    const char* what;
    const char* members;
  };
  for (const Case& c : {Case{"by pid", R"("pid":800)"}, Case{"by title", R"("title":"Finder")"},
                        Case{"by unique match", R"("unique":true,"pid":800)"}}) {
    load(description);
    const uint64_t before = standin::clock_offset_ns();
    const json response = activate(c.members);
    ASSERT_EQ(response["ok"], true) << c.what << ": " << response;
    EXPECT_EQ(response["result"]["window"], 31) << c.what;
    EXPECT_EQ(front_window(), 31u) << c.what;
    EXPECT_EQ(standin::clock_offset_ns(), before) << c.what << ": in front at the first check";
  }
  load(description);
  const json listed = list(R"(,"pid":800,"include_minimized":true)");
  ASSERT_EQ(listed["result"]["windows"].size(), 1u) << listed;
  EXPECT_EQ(listed["result"]["windows"][0]["native_window_id"], "31");
}

// A child of the host running as another user (a privileged helper it started): the system
// will not give its BSD record to us, but its kernel record names the host as its parent.
TEST_F(WindowRequestsTest, HostChildOfAnotherUserIsTheHosts) {
  json description = standin::demo_desktop_json();
  description["processes"].push_back({{"pid", 501}, {"ppid", 500}, {"start_us", 5}, {"other_user", true}});
  description["windows"].insert(description["windows"].begin(), server_window(61, 501, {0, 0, 300, 300}));
  description["apps"].push_back(
      {{"pid", 501}, {"title", "Helper"},
       {"windows", {{{"number", 61}, {"element", element("AXWindow", {{"title", "Helper"}, {"actions", {"AXRaise"}}})}}}}});
  load(description);
  EXPECT_EQ(activate(R"("pid":501)")["error"]["code"], "host_denied");
  EXPECT_EQ(activate(R"("title":"Helper")")["error"]["code"], "host_denied");
  EXPECT_EQ(request(R"({"op":"a11y_snapshot","id":2})")["error"]["code"], "host_denied");

  // Neither record readable: nothing shows it is the host's, and it counts as not the host's.
  description["faults"] = {{"process_sysctl", true}};
  load(description);
  const json activated = activate(R"("pid":501)");
  ASSERT_EQ(activated["ok"], true) << activated;
  EXPECT_EQ(activated["result"]["window"], 61);
}

TEST_F(WindowRequestsTest, WaitsUpToThirtyChecksForTheWindowToComeForward) {
  pin_notes_in_front();
  const uint64_t before = standin::clock_offset_ns();
  EXPECT_EQ(activate(R"("pid":700)")["error"]["code"], "activate_failed");
  EXPECT_EQ(standin::clock_offset_ns() - before, 30 * 150 * 1000000ULL);

  standin::set_action_hook(nullptr);
  standin::desktop().apps[1].element->errors["AXFrontmost"] = kAXErrorCannotComplete;
  EXPECT_EQ(activate(R"("pid":700)")["error"]["code"], "activate_failed");
}

TEST_F(WindowRequestsTest, ActivationRefusesWhileLockedOrClosed) {
  const std::string inbox = window_id_of(list()["result"]["windows"], 51);
  standin::desktop().session.reset();  // no session dictionary reads as locked
  EXPECT_EQ(activate(R"("pid":700)")["error"]["code"], "screen_locked");
  EXPECT_EQ(activate(R"("window_id":")" + inbox + R"(")")["error"]["code"], "screen_locked");
  standin::desktop().session = standin::SessionState{false, true};
  session().open.reset();
  EXPECT_EQ(activate(R"("pid":700)")["error"]["code"], "invalid_state");
  EXPECT_EQ(activate(R"("window_id":"window_0000000000000000")")["error"]["code"], "window_stale");
  EXPECT_EQ(activate(R"("window_id":")" + inbox + R"(")")["error"]["code"], "invalid_state");
}

}  // namespace
}  // namespace qf::test
