// a11y_snapshot and capture_window as a host sees them: request lines in, response envelopes
// out, against the demo desktop (Notes, pid 600, window 41 in front) or small variations.
#include <string>
#include <variant>
#include <vector>

#include "standin/desktop.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

class SnapshotRequestsTest : public A11yFixture {
 protected:
  void SetUp() override {
    A11yFixture::SetUp();
    load_demo();
  }

  json snapshot(const std::string& members = "") {
    return request(R"({"op":"a11y_snapshot","id":7)" + members + "}");
  }
  std::string capture_window(const std::string& token) {
    return error_of(R"({"op":"capture_window","id":8,"tree_token":")" + token + R"("})");
  }
  std::string window_id_of(uint64_t window) {
    const json listed = request(R"({"op":"a11y_list_windows","id":3,"include_minimized":true})");
    for (const json& row : listed["result"]["windows"]) {
      if (row["native_window_id"] == std::to_string(window)) return row["window_id"];
    }
    ADD_FAILURE() << "window " << window << " not listed";
    return "";
  }
};

TEST_F(SnapshotRequestsTest, SnapshotOfTheForegroundWindowWithItsToken) {
  ASSERT_EQ(request(R"({"op":"capture_begin","id":1})")["ok"], true);
  const json response = snapshot();
  ASSERT_EQ(response["ok"], true) << response;
  const json& result = response["result"];
  const std::string token = result["tree_token"];
  ASSERT_EQ(token.size(), 38u);
  EXPECT_EQ(token.substr(0, 22), "a11y_0000000000000002_");  // one after the capture token

  EXPECT_EQ(result["snapshot"], json::parse(R"({
    "foreground": {"pid": 600, "window": 41},
    "topology": {"generation": null, "monitors": [{"height": 900, "width": 1440, "x": 0, "y": 0}],
                 "root_height": 900, "root_width": 1440}})"));
  const json& tree = result["tree"];
  EXPECT_EQ(tree["app_name"], "Notes");
  EXPECT_EQ(tree["window_title"], "Notes");
  EXPECT_EQ(tree["window"], json::parse(R"({"pid": 600, "window": 41})"));
  EXPECT_EQ(tree["window_bounds"], json::parse("[100, 80, 800, 600]"));
  EXPECT_EQ(tree["menus"], json::parse(R"(["Notes", "File", "Edit", "Format"])"));
  EXPECT_EQ(tree["truncated"], false);
  const json& field = tree["root"]["children"][1];
  EXPECT_EQ(field, json::parse(R"({"actions": ["AXConfirm", "AXShowMenu"], "bounds": [90, 40, 400, 28],
    "placeholder": "Untitled", "ref": 2, "role": "AXTextField", "title": "Title",
    "value": "Shopping list"})"));

  ASSERT_TRUE(session().tree.has_value());
  EXPECT_EQ(session().tree->token, token);
  EXPECT_EQ(session().tree->target, (WindowKey{600, 41}));
  EXPECT_EQ(session().tree->locators.size(), tree["node_count"].get<std::size_t>());
  // A new snapshot replaces the token; the old one is refused.
  ASSERT_EQ(snapshot()["ok"], true);
  EXPECT_EQ(capture_window(token), "a11y_tree_mismatch");
}

TEST_F(SnapshotRequestsTest, IncludeStaticFalseFoldsTheTexts) {
  const json tree = snapshot(R"(,"include_static":false,"max_depth":0,"max_nodes":0)")["result"]["tree"];
  const std::string text = tree.dump();
  EXPECT_EQ(text.find("AXStaticText"), std::string::npos);
  // Cells take the texts inside them as titles; the first one also takes the label "2 notes"
  // that precedes the table, the nearest untitled node to follow it.
  EXPECT_NE(text.find(R"("ref":7,"role":"AXCell","title":"2 notes Shopping list")"),
            std::string::npos) << text;
  EXPECT_NE(text.find(R"("role":"AXCell","title":"Today")"), std::string::npos) << text;
  // The label before the text field is discarded: the field has its own title.
  EXPECT_NE(text.find(R"("ref":1,"role":"AXTextField","title":"Title")"), std::string::npos);
}

TEST_F(SnapshotRequestsTest, CaptureWindowChecksTreeAndTargetThenRefuses) {
  const std::string token = snapshot()["result"]["tree_token"];
  EXPECT_EQ(capture_window("a11y_0000000000000009_0000000000000000"), "a11y_tree_mismatch");
  EXPECT_EQ(capture_window(token), "unsupported");
  EXPECT_EQ(capture_window(token), "unsupported");  // the tree stays usable

  // The stand-in clock is real time plus what the test adds: leave real time a wide margin.
  standin::advance_clock_ms(50000);
  EXPECT_EQ(capture_window(token), "unsupported");
  standin::advance_clock_ms(10000);
  EXPECT_EQ(capture_window(token), "a11y_tree_expired");
}

TEST_F(SnapshotRequestsTest, CaptureWindowSeesAChangedForeground) {
  const std::string token = snapshot()["result"]["tree_token"];
  put_in_front(51);
  EXPECT_EQ(capture_window(token), "foreground_changed");
  session().open.reset();
  EXPECT_EQ(capture_window(token), "invalid_state");
  session().tree.reset();
  EXPECT_EQ(capture_window(token), "a11y_tree_missing");
}

TEST_F(SnapshotRequestsTest, RefusalsLeaveNoTree) {
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* code;
  };
  const Case cases[] = {
      {"locked", [] { standin::desktop().session = standin::SessionState{true, true}; },
       "screen_locked"},
      {"off console", [] { standin::desktop().session = standin::SessionState{false, int64_t{0}}; },
       "screen_locked"},
      {"no displays", [] { standin::desktop().faults.display_list = true; },
       "macos_display_unavailable"},
      {"no foreground", [] { standin::desktop().windows.resize(1); }, "target_not_foreground"},
      {"host in front", [] { put_in_front(40); }, "host_denied"},
      {"application gone", [] { standin::desktop().apps.front().unreachable = true; },
       "target_not_foreground"},  // its windows cannot be read
      {"not open", [this] { session().open.reset(); }, "invalid_state"},
  };
  for (const Case& c : cases) {
    load_demo();
    session().open = OpenState{{}, kHost};
    ASSERT_EQ(snapshot()["ok"], true);
    c.change();
    EXPECT_EQ(snapshot()["error"]["code"], c.code) << c.name;
    EXPECT_FALSE(session().tree.has_value()) << c.name;
  }
}

TEST_F(SnapshotRequestsTest, ForegroundChangingDuringTheWalkIsRefused) {
  auto& notes = standin::desktop().apps.front().element;
  notes->attributes["AXManualAccessibility"] = false;
  notes->settable.insert("AXManualAccessibility");
  standin::set_action_hook([](const standin::ElementPtr&, const std::string& name) {
    if (name == "AXManualAccessibility") put_in_front(51);
  });
  EXPECT_EQ(snapshot()["error"]["code"], "foreground_changed");
  EXPECT_FALSE(session().tree.has_value());
}

// A desktop file that gives Notes both accessibility switches, off: a snapshot turns them on,
// whether it succeeds or is refused after the walk, and they stay on for the session (later
// snapshots write nothing) until close puts them back.
TEST_F(SnapshotRequestsTest, AccessibilitySwitchesArePutBackAtClose) {
  json description = standin::demo_desktop_json();
  for (json& app : description["apps"]) {
    if (app["pid"] != 600) continue;
    app["manual_accessibility"] = false;
    app["enhanced_user_interface"] = false;
    app["frontmost"] = true;
  }
  load(description);
  ASSERT_EQ(standin::desktop().apps.front().pid, 600);
  const standin::Element& notes = *standin::desktop().apps.front().element;
  std::vector<std::string> writes;
  bool move_foreground = false;
  standin::set_action_hook([&](const standin::ElementPtr& element, const std::string& name) {
    const bool on = std::get<bool>(element->attributes[name]);
    writes.push_back(name + (on ? " on" : " off"));
    if (move_foreground && on) put_in_front(51);
  });
  const std::vector<std::string> on = {"AXManualAccessibility on", "AXEnhancedUserInterface on"};
  const std::vector<std::string> on_then_off = {
      "AXManualAccessibility on", "AXEnhancedUserInterface on", "AXEnhancedUserInterface off",
      "AXManualAccessibility off"};

  ASSERT_EQ(snapshot()["ok"], true);
  ASSERT_EQ(snapshot()["ok"], true);
  EXPECT_EQ(writes, on);
  for (const char* name : {"AXManualAccessibility", "AXEnhancedUserInterface"}) {
    EXPECT_TRUE(std::get<bool>(notes.attributes.at(name))) << name;
  }
  EXPECT_TRUE(std::get<bool>(notes.attributes.at("AXFrontmost")));
  EXPECT_EQ(code_of(call("close")), "ok");
  EXPECT_EQ(writes, on_then_off);
  for (const char* name : {"AXManualAccessibility", "AXEnhancedUserInterface"}) {
    EXPECT_FALSE(std::get<bool>(notes.attributes.at(name))) << name;
  }

  start_session();
  open_session();
  writes.clear();
  move_foreground = true;
  EXPECT_EQ(snapshot()["error"]["code"], "foreground_changed");
  EXPECT_EQ(writes, on);
  EXPECT_EQ(code_of(call("close")), "ok");
  EXPECT_EQ(writes, on_then_off);
  standin::set_action_hook(nullptr);
}

TEST_F(SnapshotRequestsTest, ExpectedWindowMustBeTheListedForegroundWindow) {
  const std::string notes = window_id_of(41);
  const std::string inbox = window_id_of(51);
  EXPECT_EQ(snapshot(R"(,"expect_window_id":")" + notes + R"(")")["ok"], true);
  EXPECT_EQ(snapshot(R"(,"expect_window_id":")" + inbox + R"(")")["error"]["code"],
            "foreground_changed");
  EXPECT_EQ(snapshot(R"(,"expect_window_id":"window_0000000000000000")")["error"]["code"],
            "window_stale");
  // Checked before the session state.
  session().open.reset();
  EXPECT_EQ(snapshot(R"(,"expect_window_id":"window_0000000000000000")")["error"]["code"],
            "window_stale");
  session().open = OpenState{{}, kHost};

  // Notes restarted: same pid and window number, but not the window that was listed.
  for (standin::Process& process : standin::desktop().processes) {
    if (process.pid == 600) process.start_us += 1;
  }
  EXPECT_EQ(snapshot(R"(,"expect_window_id":")" + notes + R"(")")["error"]["code"],
            "foreground_changed");

  standin::advance_clock_ms(60000);
  EXPECT_EQ(snapshot(R"(,"expect_window_id":")" + notes + R"(")")["error"]["code"],
            "window_stale");
}

TEST_F(SnapshotRequestsTest, TreeTextOverTheLimitIsRefused) {
  // Action names are not part of the walk's estimate; a window full of long ones makes a tree
  // text of about 4 MB.
  std::vector<std::string> actions;
  for (int i = 0; i < 600; ++i) actions.push_back("AXCustom" + std::to_string(i) + std::string(1000, 'a'));
  for (const standin::ElementPtr& child : standin::desktop().apps.front().windows.front().element->children) {
    child->actions = actions;
  }
  EXPECT_EQ(error_of(R"({"op":"a11y_snapshot","id":7})"), "frame_too_large");
  EXPECT_FALSE(session().tree.has_value());
}

}  // namespace
}  // namespace qf::test
