// Tree snapshots: folding of wrappers and texts, sensitive elements, the node numbering with
// its gaps, locators, budgets at their edges, the window's description and the snapshot's own
// refusals. Trees are small and written out in full, so a wrong rule shows as a wrong tree.
#include <memory>
#include <utility>
#include <variant>

#include "platform/macos_ax/snapshot.h"
#include "platform/macos_ax/snapshot_walk.h"
#include "standin/desktop.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

json static_text(const char* text) { return element("AXStaticText", {{"value", text}}); }
json button(const char* title, json extra = json::object()) {
  extra["title"] = title;
  extra["actions"] = {"AXPress"};
  return element("AXButton", extra);
}
json with_children(json parent, json children) {
  parent["children"] = std::move(children);
  return parent;
}

class SnapshotTest : public A11yFixture {
 protected:
  // Notes (pid 600) with window 41 at (100, 80), 800 x 600, holding `children`.
  void load_window(json children, json window_extra = json::object(),
                   json app_extra = json::object()) {
    json window = element("AXWindow", window_extra);
    window["frame"] = {100, 80, 800, 600};
    window["children"] = std::move(children);
    json app = app_extra;
    app["pid"] = 600;
    app["title"] = "Notes";
    app["windows"] = {{{"number", 41}, {"element", window}}};
    desktop["windows"] = {server_window(41, 600)};
    desktop["processes"] = {{{"pid", 600}, {"ppid", 1}, {"start_us", 1}}};
    desktop["apps"] = {app};
    load(desktop);
  }

  TreeSnapshot snapshot(SnapshotLimits limits = {}) {
    Result<TreeSnapshot> taken = take_snapshot(kHost, WindowKey{600, 41}, limits);
    EXPECT_TRUE(taken.ok()) << (taken.ok() ? "" : wire_string(taken.error()));
    return taken.ok() ? std::move(*taken) : TreeSnapshot{};
  }

  static SnapshotLimits without_static() { return SnapshotLimits{std::nullopt, std::nullopt, false}; }

  json desktop = json::object();
};

// Refs of a tree in pre-order.
void collect_refs(const A11yNode& node, std::vector<uint32_t>& refs) {
  refs.push_back(node.ref);
  for (const A11yNode& child : node.children) collect_refs(child, refs);
}

// The children of the window used by the folding tests.
json folding_children() {
  return {static_text("Name"),                                          // before a titled node
          button("Save"),                                               // keeps its own title
          with_children(element("AXCell"), {static_text("Shopping")}),  // takes its text
          with_children(element("AXGroup"), {static_text("Lonely")}),   // dropped with it
          with_children(element("AXGroup"), {button("Wrapped")}),       // folded away
          with_children(button("Own"), {static_text("Inner")}),         // loses "Own"
          static_text("Footer")};                                       // the window's title
}

TEST_F(SnapshotTest, FoldsTextsIntoTheNextUntitledNodeAndWrappersIntoTheirChild) {
  load_window(folding_children());
  const TreeSnapshot tree = snapshot(without_static());
  EXPECT_EQ(a11y_node_json(tree.root), json::parse(R"({
    "ref": 0, "role": "AXWindow", "title": "Footer", "bounds": [0, 0, 800, 600],
    "children": [
      {"ref": 1, "role": "AXButton", "title": "Save", "actions": ["AXPress"]},
      {"ref": 2, "role": "AXCell", "title": "Shopping"},
      {"ref": 4, "role": "AXButton", "title": "Wrapped", "actions": ["AXPress"]},
      {"ref": 5, "role": "AXButton", "title": "Inner", "actions": ["AXPress"]}
    ]})"));
  // The folded group's number 3 is missing, and node_count counts the nodes shown.
  EXPECT_EQ(tree.node_count, 5u);
  EXPECT_FALSE(tree.truncated);

  // Children are finished before their parent; locators keep the element's own title.
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> finished;
  for (const NodeLocator& locator : tree.locators) finished.emplace_back(locator.ref, locator.path);
  EXPECT_EQ(finished, (std::vector<std::pair<uint32_t, std::vector<uint32_t>>>{
                          {1, {1}}, {2, {2}}, {4, {4, 0}}, {5, {5}}, {0, {}}}));
  EXPECT_EQ(tree.locators[3].title, "Own");
  EXPECT_EQ(tree.locators[4].title, std::nullopt);  // never the folded "Footer"
}

TEST_F(SnapshotTest, WithStaticTextsShowsThemAsNodesAndMakesNoTitles) {
  load_window(folding_children());
  const TreeSnapshot tree = snapshot();
  std::vector<uint32_t> refs;
  collect_refs(tree.root, refs);
  // Both untitled groups are folded: 5 and 7 are missing.
  EXPECT_EQ(refs, (std::vector<uint32_t>{0, 1, 2, 3, 4, 6, 8, 9, 10, 11}));
  EXPECT_EQ(tree.node_count, 10u);
  EXPECT_EQ(tree.root.title, std::nullopt);
  EXPECT_EQ(a11y_node_json(tree.root.children[0]),
            json::parse(R"({"ref": 1, "role": "AXStaticText", "value": "Name"})"));
  const A11yNode& own = tree.root.children[5];
  EXPECT_EQ(own.title, std::nullopt);  // it has children, so its own title goes
  ASSERT_EQ(own.children.size(), 1u);
  EXPECT_EQ(own.children[0].value, "Inner");
}

TEST_F(SnapshotTest, SensitiveWindowShowsNothingButWhatItIs) {
  load_window({button("Delete everything"), static_text("secret")},
              {{"subrole", "AXDialog"}, {"title", "Confirm"}});
  const TreeSnapshot tree = snapshot();
  EXPECT_EQ(a11y_node_json(tree.root),
            json::parse(R"({"ref": 0, "role": "AXWindow", "subrole": "AXDialog",
                            "disabled": true, "truncated": true})"));
  EXPECT_EQ(tree.node_count, 1u);
  EXPECT_EQ(tree.window_title, std::nullopt);
  ASSERT_EQ(tree.locators.size(), 1u);
  EXPECT_EQ(tree.locators[0].title, std::nullopt);
}

TEST_F(SnapshotTest, SensitiveFieldKeepsItsContentsAndTakesNoPendingText) {
  load_window({static_text("Password:"),
               element("AXTextField", {{"subrole", "AXSecureTextField"},
                                       {"title", "Password"},
                                       {"value", "hunter2"},
                                       {"children", {static_text("hint: hunter")}}}),
               element("AXRow")});
  const TreeSnapshot tree = snapshot(without_static());
  const std::string text = tree_json(tree).dump();
  EXPECT_EQ(text.find("hunter"), std::string::npos) << text;
  ASSERT_EQ(tree.root.children.size(), 2u);
  EXPECT_EQ(a11y_node_json(tree.root.children[0]),
            json::parse(R"({"ref": 1, "role": "AXTextField", "subrole": "AXSecureTextField",
                            "disabled": true, "truncated": true})"));
  // The text before the secure field goes on to the next untitled node.
  EXPECT_EQ(tree.root.children[1].title, "Password:");
}

// A subrole that is there but cannot be read may be the one that marks a secure field: such a
// field shows nothing of what it holds. Only a subrole the element does not support (an
// error saying so, or kCFNull in the batched read) leaves the field as plain as it looks.
TEST_F(SnapshotTest, FieldWhoseSubroleCannotBeReadIsSensitive) {
  struct Case {
    const char* what;
    json field;
    bool shows_value;
  };
  // A secure field whose read of `attribute` answers `error`.
  const auto failing = [](const char* attribute, int error) {
    return json{{"subrole", "AXSecureTextField"}, {"value", "hunter2"}, {"errors", {{attribute, error}}}};
  };
  const Case cases[] = {
      {"no value for the subrole", failing("AXSubrole", -25212), false},
      {"the subrole timed out", failing("AXSubrole", -25204), false},
      {"the subrole failed", failing("AXSubrole", -25200), false},
      {"the role failed", failing("AXRole", -25212), false},
      {"no subrole at all", {{"value", "hunter2"}}, true},
      {"subrole unsupported", {{"value", "hunter2"}, {"errors", {{"AXSubrole", -25205}}}}, true},
      {"subrole as null", {{"value", "hunter2"}, {"null_attributes", {"AXSubrole"}}}, true},
  };
  for (const Case& c : cases) {
    load_window({element("AXTextField", c.field)});
    const TreeSnapshot tree = snapshot();
    const std::string text = tree_json(tree).dump();
    EXPECT_EQ(text.find("hunter2") != std::string::npos, c.shows_value) << c.what << ": " << text;
    ASSERT_EQ(tree.root.children.size(), 1u) << c.what;
    EXPECT_EQ(tree.root.children[0].truncated, !c.shows_value) << c.what;
  }
}

// The window is the tree's root however little it holds: an untitled window without children
// (or with none worth a node) is a one-node tree, never a failure.
TEST_F(SnapshotTest, EmptyUntitledWindowIsStillTheRoot) {
  struct Case {
    const char* what;
    json children;
    SnapshotLimits limits;
  };
  const Case cases[] = {
      {"no children", json::array(), {}},
      {"no children, static texts hidden", json::array(), without_static()},
      {"only empty layout inside", {element("AXGroup"), element("AXScrollArea")}, {}},
  };
  for (const Case& c : cases) {
    load_window(c.children);
    const TreeSnapshot tree = snapshot(c.limits);
    EXPECT_EQ(a11y_node_json(tree.root),
              json::parse(R"({"ref": 0, "role": "AXWindow", "bounds": [0, 0, 800, 600]})"))
        << c.what;
    EXPECT_EQ(tree.node_count, 1u) << c.what;
    ASSERT_EQ(tree.locators.size(), 1u) << c.what;
    EXPECT_TRUE(tree.locators[0].path.empty()) << c.what;
  }
}

TEST_F(SnapshotTest, NodeBudgetStopsAtItsEdge) {
  json buttons = json::array();
  for (int i = 0; i < 5; ++i) buttons.push_back(button(("B" + std::to_string(i)).c_str()));
  load_window(buttons);
  struct Case {
    uint32_t max_nodes;
    std::size_t children;
    bool truncated;
  };
  for (const Case& c : {Case{3, 2, true}, Case{5, 4, true}, Case{6, 5, false}, Case{1, 0, true}}) {
    const TreeSnapshot tree = snapshot({c.max_nodes, std::nullopt, true});
    EXPECT_EQ(tree.root.children.size(), c.children) << c.max_nodes;
    EXPECT_EQ(tree.node_count, c.children + 1) << c.max_nodes;
    EXPECT_EQ(tree.truncated, c.truncated) << c.max_nodes;
    EXPECT_EQ(tree.root.truncated, c.truncated) << c.max_nodes;
    EXPECT_EQ(tree.locators.size(), c.children + 1) << c.max_nodes;
  }
}

TEST_F(SnapshotTest, NodeBudgetDefaultsAndCap) {
  // 45 lists of 100 buttons: more than 4000 nodes, in a tree no wider than windows are.
  json lists = json::array();
  for (int i = 0; i < 45; ++i) {
    json buttons = json::array();
    for (int j = 0; j < 100; ++j) buttons.push_back(button("B"));
    lists.push_back(with_children(element("AXList"), buttons));
  }
  load_window(lists);
  EXPECT_EQ(snapshot({0, std::nullopt, true}).node_count, 1500u);
  EXPECT_EQ(snapshot({std::nullopt, std::nullopt, true}).node_count, 1500u);
  const TreeSnapshot capped = snapshot({4000000, std::nullopt, true});
  EXPECT_EQ(capped.node_count, 4000u);
  EXPECT_TRUE(capped.truncated);
}

TEST_F(SnapshotTest, DepthBudgetCountsVisibleLevels) {
  load_window({with_children(element("AXList"), {with_children(element("AXList"), {button("Deep")})})});
  const TreeSnapshot one = snapshot({std::nullopt, 1, true});
  EXPECT_EQ(a11y_node_json(one.root),
            json::parse(R"({"ref": 0, "role": "AXWindow", "bounds": [0, 0, 800, 600],
                            "truncated": true})"));
  EXPECT_TRUE(one.truncated);
  const TreeSnapshot two = snapshot({std::nullopt, 2, true});
  ASSERT_EQ(two.root.children.size(), 1u);
  EXPECT_TRUE(two.root.children[0].truncated);
  EXPECT_TRUE(two.root.children[0].children.empty());
  const TreeSnapshot three = snapshot({std::nullopt, 3, true});
  EXPECT_EQ(three.node_count, 3u);
  EXPECT_TRUE(three.truncated);
  EXPECT_FALSE(snapshot({std::nullopt, 4, true}).truncated);
}

TEST_F(SnapshotTest, DepthCapAndHierarchyLimit) {
  // 60 nested lists: the request's 1000 levels are capped at 48 visible levels.
  json lists = button("Bottom");
  for (int i = 0; i < 60; ++i) lists = with_children(element("AXList"), {lists});
  load_window({lists});
  const TreeSnapshot capped = snapshot({std::nullopt, 1000, true});
  EXPECT_EQ(capped.node_count, 48u);
  EXPECT_TRUE(capped.truncated);

  // 120 nested untitled groups do not count as visible levels, but the walk goes no deeper
  // than 96 levels of the real hierarchy: the group it stopped at stays, marked.
  json groups = button("Bottom");
  for (int i = 0; i < 120; ++i) groups = with_children(element("AXGroup"), {groups});
  load_window({groups});
  const TreeSnapshot deep = snapshot({std::nullopt, 48, true});
  EXPECT_TRUE(deep.truncated);
  ASSERT_EQ(deep.root.children.size(), 1u);
  EXPECT_EQ(deep.root.children[0].role, "AXGroup");
  EXPECT_TRUE(deep.root.children[0].truncated);
  EXPECT_EQ(deep.node_count, 2u);
  EXPECT_EQ(deep.locators.front().path.size(), 95u);
}

TEST_F(SnapshotTest, SizeEstimateStopsTheWalk) {
  const std::string long_text(300, 'x');
  json buttons = json::array();
  for (int i = 0; i < 400; ++i) {
    buttons.push_back(element("AXButton", {{"title", long_text},
                                           {"value", long_text},
                                           {"description", long_text},
                                           {"placeholder", long_text}}));
  }
  load_window(buttons);
  const TreeSnapshot tree = snapshot();
  // Each button adds 512 + 6 * 4 * 259 = 6728 to the root's 512; the walk stops once the
  // estimate passes 2097151, after 312 buttons.
  EXPECT_EQ(tree.node_count, 313u);
  EXPECT_TRUE(tree.truncated);
  EXPECT_TRUE(tree.root.truncated);
  EXPECT_LT(tree_json(tree).dump().size(), 3145728u);
  const A11yNode& first = tree.root.children.front();
  EXPECT_TRUE(first.text_cut);
  EXPECT_EQ(first.title->size(), 259u);
  EXPECT_EQ(first.title->substr(256), "…");
  EXPECT_EQ(tree.locators.front().title, first.title);
}

// The size budget runs out on the last child, a text that is then folded away: nothing
// after it is visited, the window says it was cut short, and so does the tree.
TEST_F(SnapshotTest, BudgetSpentOnADroppedLastChildMarksTheTree) {
  const std::string long_text(300, 'x');
  const json texts = {{"title", long_text}, {"value", long_text},
                      {"description", long_text}, {"placeholder", long_text}};
  json children = json::array();
  for (int i = 0; i < 311; ++i) children.push_back(element("AXButton", texts));
  children.push_back(element("AXStaticText", texts));
  load_window(children);
  // 512 for the window and 6728 for each child: 311 buttons stay within 2097151, the text
  // after them does not.
  const TreeSnapshot tree = snapshot(without_static());
  EXPECT_EQ(tree.node_count, 312u);
  EXPECT_TRUE(tree.root.truncated);
  EXPECT_TRUE(tree.truncated);
}

TEST_F(SnapshotTest, DescribesTheWindowAroundTheTree) {
  desktop["displays"] = {{{"id", 1}, {"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}},
                         {{"id", 2}, {"x", -1440}, {"y", -100}, {"width", 1440}, {"height", 900}}};
  json menu_items = {element("AXMenuBarItem", {{"title", "Apple"}}),
                     element("AXMenuBarItem", {{"title", "  Edit\t"}}),
                     element("AXMenuBarItem", {{"title", "   "}}),
                     element("AXMenuBarItem")};
  for (int i = 0; i < 30; ++i) {
    menu_items.push_back(element("AXMenuBarItem", {{"title", "M" + std::to_string(i)}}));
  }
  load_window({button("Go", {{"frame", {150.5, 100, 80, 28}}})},
              {{"title", "Shopping"}, {"subrole", "AXStandardWindow"}},
              {{"menu_bar", with_children(element("AXMenuBar"), menu_items)}});
  const TreeSnapshot tree = snapshot();
  EXPECT_EQ(tree.window_bounds, (std::array<int32_t, 4>{1540, 180, 800, 600}));
  EXPECT_EQ(tree.root.children[0].bounds, (std::array<int32_t, 4>{51, 20, 80, 28}));
  ASSERT_EQ(tree.menus.size(), 24u);
  EXPECT_EQ(tree.menus[0], "Edit");
  EXPECT_EQ(tree.menus[1], "M0");
  const json wire = tree_json(tree);
  EXPECT_EQ(wire["app_name"], "Notes");
  EXPECT_EQ(wire["window_title"], "Shopping");
  EXPECT_EQ(wire["window"], json::parse(R"({"pid": 600, "window": 41})"));
  EXPECT_EQ(wire["node_count"], 2);
  EXPECT_EQ(wire["truncated"], false);
}

// Each attribute write from now on, as "name=value", in the order written.
std::shared_ptr<std::vector<std::string>> record_bool_writes() {
  auto writes = std::make_shared<std::vector<std::string>>();
  standin::set_action_hook([writes](const standin::ElementPtr& element, const std::string& name) {
    const auto* value = std::get_if<bool>(&element->attributes[name]);
    writes->push_back(name + "=" + (value == nullptr ? "?" : *value ? "true" : "false"));
  });
  return writes;
}

// The application's accessibility switches are on for the walk and back as they were read
// once the snapshot is over, whatever its outcome; a switch already on is left alone.
TEST_F(SnapshotTest, AccessibilitySwitchesAreOnForTheWalkOnly) {
  const std::vector<std::string> both_on_then_off = {
      "AXManualAccessibility=true", "AXEnhancedUserInterface=true",
      "AXEnhancedUserInterface=false", "AXManualAccessibility=false"};
  const json both_off = {{"manual_accessibility", false}, {"enhanced_user_interface", false}};
  struct Case {
    const char* what;
    json app_extra;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"both off", both_off, both_on_then_off},
      {"manual already on",
       {{"manual_accessibility", true}, {"enhanced_user_interface", false}},
       {"AXEnhancedUserInterface=true", "AXEnhancedUserInterface=false"}},
      {"both already on", {{"manual_accessibility", true}, {"enhanced_user_interface", true}}, {}},
      {"neither listed", json::object(), {}},
  };
  for (const Case& c : cases) {
    json app_extra = c.app_extra;
    app_extra["frontmost"] = true;
    load_window({button("Go")}, json::object(), app_extra);
    const auto writes = record_bool_writes();
    EXPECT_EQ(snapshot().node_count, 2u) << c.what;
    EXPECT_EQ(*writes, c.writes) << c.what;
    const standin::Element& app = *standin::desktop().apps.front().element;
    for (const auto& [member, attribute] :
         {std::pair{"manual_accessibility", "AXManualAccessibility"},
          std::pair{"enhanced_user_interface", "AXEnhancedUserInterface"}}) {
      if (!c.app_extra.contains(member)) continue;
      EXPECT_EQ(std::get<bool>(app.attributes.at(attribute)), c.app_extra[member].get<bool>())
          << c.what << ": " << attribute;
    }
    EXPECT_TRUE(std::get<bool>(app.attributes.at("AXFrontmost"))) << c.what;
  }

  // A snapshot that fails after reaching the application puts them back too.
  struct Failure {
    const char* what;
    json window_extra;
    uint64_t window;
    ErrorCode code;
  };
  for (const Failure& f : {Failure{"no such window", json::object(), 42,
                                   ErrorCode::target_not_foreground},
                           Failure{"no window frame", {{"frame_as", "none"}}, 41,
                                   ErrorCode::a11y_action_failed}}) {
    load_window({button("Go")}, f.window_extra, both_off);
    const auto writes = record_bool_writes();
    const Result<TreeSnapshot> taken = take_snapshot(kHost, WindowKey{600, f.window}, {});
    ASSERT_FALSE(taken.ok()) << f.what;
    EXPECT_EQ(taken.error(), f.code) << f.what;
    EXPECT_EQ(*writes, both_on_then_off) << f.what;
  }

  // A switch listed without a readable value counts as off, and is left off.
  load_window({button("Go")});
  standin::Element& app = *standin::desktop().apps.front().element;
  app.attributes["AXEnhancedUserInterface"] = standin::Unreadable{};
  app.settable.insert("AXEnhancedUserInterface");
  const auto writes = record_bool_writes();
  snapshot();
  EXPECT_EQ(*writes, (std::vector<std::string>{"AXEnhancedUserInterface=true",
                                               "AXEnhancedUserInterface=false"}));
  standin::set_action_hook(nullptr);
}

TEST_F(SnapshotTest, UnreadableChildrenAndEmptyLayoutLeaveNothingBehind) {
  load_window({element("AXList", {{"title", "Broken"}, {"errors", {{"AXChildren", -25204}}},
                                  {"children", {button("Hidden")}}}),
               with_children(element("AXScrollArea"), {element("AXGroup")}),
               element("AXGroup", {{"subrole", "AXEmptyGroup"}, {"actions", {"AXPress"}}}),
               element("AXImage")});
  const TreeSnapshot tree = snapshot();
  EXPECT_EQ(a11y_node_json(tree.root), json::parse(R"({
    "ref": 0, "role": "AXWindow", "bounds": [0, 0, 800, 600],
    "children": [{"ref": 1, "role": "AXList", "title": "Broken"},
                 {"ref": 2, "role": "AXImage"}]})"));
  EXPECT_EQ(tree.node_count, 3u);
}

TEST_F(SnapshotTest, RefusesHostWindowsAndWhatItCannotReach) {
  load_window({button("Go")});
  EXPECT_EQ(take_snapshot(kHost, WindowKey{kHost.pid, 41}, {}).error(), ErrorCode::host_denied);
  EXPECT_EQ(take_snapshot(kHost, WindowKey{std::nullopt, 41}, {}).error(),
            ErrorCode::target_not_foreground);
  EXPECT_EQ(take_snapshot(kHost, WindowKey{600, 42}, {}).error(),
            ErrorCode::target_not_foreground);
  standin::desktop().apps.front().unreachable = true;  // its windows cannot be read
  EXPECT_EQ(take_snapshot(kHost, WindowKey{600, 41}, {}).error(), ErrorCode::target_not_foreground);

  load_window({button("Go")}, {{"frame_as", "none"}});
  EXPECT_EQ(take_snapshot(kHost, WindowKey{600, 41}, {}).error(), ErrorCode::a11y_action_failed);

  load_window(json::array(), {{"errors", {{"AXRole", -25204}}}});  // an unreadable window is sensitive
  EXPECT_EQ(snapshot().root.role, "AXUnknown");

  desktop["faults"] = {{"display_list", true}};
  load_window({button("Go")});
  EXPECT_EQ(take_snapshot(kHost, WindowKey{std::nullopt, 41}, {}).error(),
            ErrorCode::macos_display_unavailable);
}

// AXUIElement.h allows kCFNull for an unsupported attribute in a batched read: it is no
// value, so a null AXEnabled leaves the node enabled and a null switch is never written.
TEST_F(SnapshotTest, NullAttributesCountAsUnsupported) {
  struct Case {
    const char* what;
    json extra;
    bool disabled;
  };
  const Case cases[] = {
      {"enabled", {{"enabled", true}}, false},
      {"disabled", {{"enabled", false}}, true},
      {"no AXEnabled", json::object(), false},
      {"AXEnabled as null", {{"null_attributes", {"AXEnabled"}}}, false},
  };
  for (const Case& c : cases) {
    load_window({button("Go", c.extra)});
    const TreeSnapshot tree = snapshot();
    ASSERT_EQ(tree.root.children.size(), 1u) << c.what;
    EXPECT_EQ(tree.root.children[0].disabled, c.disabled) << c.what;
  }

  load_window({button("Go")}, json::object(), {{"manual_accessibility", false}});
  standin::desktop().apps.front().element->null_attributes.insert("AXEnhancedUserInterface");
  const auto writes = record_bool_writes();
  snapshot();
  for (const std::string& write : *writes) {
    EXPECT_EQ(write.find("AXEnhancedUserInterface"), std::string::npos) << write;
  }
  standin::set_action_hook(nullptr);
}

}  // namespace
}  // namespace qf::test
