// Menus against the stand-in: how path entries match titles, the items pressed on the way,
// the marks before and after, the detail of a missing entry, and the pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/macos_ax/menus.h"
#include "standin/desktop.h"
#include "support/desktop_fixture.h"
#include "support/element_desktop.h"

namespace qf {
namespace {

using nlohmann::json;

// Builds a pressable menu item. The keys of extra are merged after the defaults, so they add
// fields such as enabled, mark, on_press or children, and would replace a default of the same
// name.
json item(const std::string& title, json extra = json::object()) {
  json out = {{"role", "AXMenuItem"}, {"title", title}, {"actions", {"AXPress"}}};
  out.update(extra);
  return out;
}
// A submenu is an item whose only child has role AXMenu and holds the given items; pressing it is
// what opens the next level of a path.
json submenu(const std::string& title, json items) {
  return item(title, {{"children", {{{"role", "AXMenu"}, {"children", std::move(items)}}}}});
}
// Same shape as submenu, but the role is switched to AXMenuBarItem so the entry sits at the top
// level of the bar.
json bar_item(const std::string& title, json items) {
  json out = submenu(title, std::move(items));
  out["role"] = "AXMenuBarItem";
  return out;
}

// File mixes ellipsis spellings, a disabled item, a nested menu, an item whose only child is not a
// menu, an item with no title, and one whose title is blank. Format covers each mark state. Edit
// has no children at all.
json menu_bar() {
  return json::array({
      bar_item("Apple", {item("About This Mac")}),
      bar_item("File", {item("New Note"), item("Save…"), item("Export..."), item("Print."),
                        item("Close …"), item("Revert", {{"enabled", false}}),
                        submenu("Recent", {item("Alpha"), item("Beta")}),
                        item("Empty", {{"children", json::array({{{"role", "AXGroup"}}})}}),
                        {{"role", "AXMenuItem"}, {"actions", {"AXPress"}}},
                        item("   ")}),
      bar_item("Format", {item("Bold", {{"mark", nullptr}, {"on_press", {{"toggle_mark", true}}}}),
                          item("Italic", {{"mark", "✓"}}), item("Plain"),
                          item("Unmarked", {{"mark", " "}})}),
      {{"role", "AXMenuBarItem"}, {"title", "Edit"}, {"actions", {"AXPress"}}},
  });
}

class Menus : public test::DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(test::element_desktop(json::array(), menu_bar()));
    // Records, in order, the title of every element that receives AXPress, so tests see which
    // levels of a path were opened. Elements without an AXTitle are not recorded.
    standin::set_action_hook([this](const standin::ElementPtr& element, const std::string& name) {
      const auto title = element->attributes.find("AXTitle");
      if (title != element->attributes.end() && name == "AXPress") {
        pressed_.push_back(std::get<std::string>(title->second));
      }
    });
  }
  // Clears the record first, so pressed_ holds only this call's presses.
  MenuResult choose(const std::vector<std::string>& path) {
    pressed_.clear();
    return operate_menu(test::element_host(), test::notes_window(), path);
  }
  std::vector<std::string> pressed_;
};

// The cases show this order: outer spaces are trimmed, then every ellipsis (either "…" or a run of
// three dots) is removed, then trailing stops, then the case is lowered. So "Close …" keeps its
// inner space, "a...b" joins to "ab", "Wait. Then" keeps a stop that is not trailing, and "...."
// becomes empty.
TEST(MenuTitleKey, TrimsEllipsesTrailingStopsAndCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Save…  ", "save"},       {"Export...", "export"},   {"Print.", "print"},
      {"Print....", "print"},      {"a...b", "ab"},           {"Close …", "close "},
      {"ÉDIT", "édit"},            {"…Open…Recent…", "openrecent"}, {"Go..", "go"},
      {"Wait. Then", "wait. then"}, {"....", ""},
  };
  for (const auto& [title, key] : cases) EXPECT_EQ(menu_title_key(title), key) << title;
}

struct PathCase {
  std::vector<std::string> path;
  std::vector<std::string> pressed;
  MenuOutcome outcome;
};

// The cases show how entries match titles: outer spaces and case do not matter, and "print..."
// finds "Print." because both reduce to the same key. Bold appears twice because its on_press
// toggles its mark, so the first press goes from unmarked to marked and the second goes back.
// Bold's mark is null and still gives a before/after pair. Unmarked's blank mark reads as
// unmarked. Plain has no mark key and gives the empty outcome.
TEST_F(Menus, PathsPressEveryLevelAndReportTheMarks) {
  const std::vector<PathCase> cases = {
      {{"file", "save"}, {"File", "Save…"}, {}},
      {{"FILE", "export"}, {"File", "Export..."}, {}},
      {{"File", "print..."}, {"File", "Print."}, {}},
      {{" File ", "Recent", "beta"}, {"File", "Recent", "Beta"}, {}},
      {{"Format", "Bold"}, {"Format", "Bold"}, {false, true}},
      {{"Format", "Bold"}, {"Format", "Bold"}, {true, false}},
      {{"Format", "Italic"}, {"Format", "Italic"}, {true, true}},
      {{"Format", "Unmarked"}, {"Format", "Unmarked"}, {false, false}},
      {{"Format", "Plain"}, {"Format", "Plain"}, {}},
  };
  for (const PathCase& c : cases) {
    const MenuResult result = choose(c.path);
    // ASSERT ends the loop at the first failed status, since the presses and outcome of a failed
    // path are not what the case expects.
    ASSERT_TRUE(result.status.ok()) << c.path.back() << " " << wire_string(result.status.error());
    EXPECT_EQ(pressed_, c.pressed) << c.path.back();
    EXPECT_EQ(result.outcome, c.outcome) << c.path.back();
  }
}

struct MissCase {
  std::vector<std::string> path;
  std::vector<std::string> pressed;
  std::optional<MenuMiss> miss;
};

// depth is the index in the path of the entry that was not found, and the siblings are the titles
// offered at that level. "Edit" is pressed but opens no menu, so depth 1 lists nothing.
TEST_F(Menus, AMissingEntryTellsTheDepthAndWhatWasThere) {
  // The list leaves out the disabled Revert, the untitled item and the blank-titled item, but
  // keeps Empty although it opens no menu.
  const std::vector<std::string> file_titles = {"New Note", "Save…", "Export...", "Print.",
                                                "Close …", "Recent", "Empty"};
  const std::vector<MissCase> cases = {
      {{"Nope"}, {}, MenuMiss{{"Apple", "File", "Format", "Edit"}, 0}},
      // No second trim: the space before the ellipsis stays part of the title.
      {{"File", "Close"}, {"File"}, MenuMiss{file_titles, 1}},
      {{"File", "Recent", "Gamma"}, {"File", "Recent"}, MenuMiss{{"Alpha", "Beta"}, 2}},
      // The pressed item opened nothing that is a menu.
      {{"File", "Empty", "Inner"}, {"File", "Empty"}, MenuMiss{{}, 2}},
      {{"Edit", "Copy"}, {"Edit"}, MenuMiss{{}, 1}},
  };
  for (const MissCase& c : cases) {
    const MenuResult result = choose(c.path);
    ASSERT_FALSE(result.status.ok()) << c.path.back();
    EXPECT_EQ(result.status.error(), ErrorCode::a11y_menu_item_missing) << c.path.back();
    EXPECT_EQ(result.miss, c.miss) << c.path.back();
    EXPECT_EQ(pressed_, c.pressed) << c.path.back();
  }
}

// Revert is found, so this is not a miss. File is pressed, but the disabled item is not, and the
// status is a11y_action_failed.
TEST_F(Menus, ADisabledItemIsNotPressed) {
  const MenuResult result = choose({"File", "Revert"});
  EXPECT_EQ(result.status.error(), ErrorCode::a11y_action_failed);
  EXPECT_EQ(pressed_, std::vector<std::string>{"File"});
}

// Builds 31 items: one 300-character title, then Item 0 to Item 29. The long title is cut to 256
// characters plus "…". Index 23 holds "Item 22" because the long title takes index 0, and the list
// stops at kMaxMenuSiblings entries.
TEST_F(Menus, SiblingsAreCutAndCounted) {
  json items = json::array();
  items.push_back(item(std::string(300, 'x')));
  for (int i = 0; i < 30; ++i) items.push_back(item("Item " + std::to_string(i)));
  load_desktop(test::element_desktop(json::array(), json::array({bar_item("Long", items)})));
  const MenuResult result = choose({"Long", "Missing"});
  ASSERT_TRUE(result.miss);
  ASSERT_EQ(result.miss->siblings.size(), kMaxMenuSiblings);
  EXPECT_EQ(result.miss->siblings[0], std::string(256, 'x') + "…");
  EXPECT_EQ(result.miss->siblings[23], "Item 22");
}

// With the menu bar key removed from the first application, the error is still a miss, but no
// MenuMiss detail is attached.
TEST_F(Menus, NoMenuBarIsAMissWithoutDetail) {
  json desktop = test::element_desktop(json::array());
  desktop["apps"][0].erase("menu_bar");
  load_desktop(desktop);
  const MenuResult result = choose({"File"});
  EXPECT_EQ(result.status.error(), ErrorCode::a11y_menu_item_missing);
  EXPECT_FALSE(result.miss);
}

// Three presses: File and Recent each open a submenu and wait kSubmenuWaitMs, and the final Alpha
// waits kFinalPressWaitMs. The offset is in nanoseconds, hence the factor of 1000000 per
// millisecond.
TEST_F(Menus, PausesAfterEachPress) {
  const uint64_t start = standin::clock_offset_ns();
  ASSERT_TRUE(choose({"File", "Recent", "Alpha"}).status.ok());
  EXPECT_EQ(standin::clock_offset_ns() - start,
            (2 * kSubmenuWaitMs + kFinalPressWaitMs) * 1000000ULL);
}

// Each refusal comes before any press: a window key carrying pid 500 is host_denied, and a window
// 41 key without a pid is target_not_foreground.
TEST_F(Menus, OnlyTheTargetApplicationIsOperated) {
  EXPECT_EQ(operate_menu(test::element_host(), WindowKey{500, 40}, {"File"}).status.error(),
            ErrorCode::host_denied);
  EXPECT_EQ(operate_menu(test::element_host(), WindowKey{std::nullopt, 41}, {"File"}).status.error(),
            ErrorCode::target_not_foreground);
  EXPECT_TRUE(pressed_.empty());
}

TEST_F(Menus, AnUnreachableApplicationFails) {
  json desktop = test::element_desktop(json::array(), menu_bar());
  desktop["apps"][0]["unreachable"] = true;
  load_desktop(desktop);
  // Its application element exists (never NULL) but its menu bar cannot be read.
  EXPECT_EQ(choose({"File", "Save"}).status.error(), ErrorCode::a11y_menu_item_missing);
  // The menu bar is never read, so no level is pressed.
  EXPECT_TRUE(pressed_.empty());
}

}  // namespace
}  // namespace qf
