// Finding a snapshot node's element again after the window changed: by its path when that
// still leads to it, by a bounded search when it moved, and refused when it is gone or no
// longer unique.
#include "platform/macos_ax/refind.h"
#include "platform/macos_ax/snapshot.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

json button(const std::string& title) {
  return element("AXButton", {{"title", title}, {"actions", {"AXPress"}}});
}
json with_children(json parent, json children) {
  parent["children"] = std::move(children);
  return parent;
}

class RefindTest : public A11yFixture {
 protected:
  void load_window(json children) {
    json window = element("AXWindow", {{"frame", {100, 80, 800, 600}}});
    window["children"] = std::move(children);
    load({{"windows", {server_window(41, 600)}},
          {"processes", {{{"pid", 600}, {"ppid", 1}, {"start_us", 1}}}},
          {"apps", {{{"pid", 600}, {"windows", {{{"number", 41}, {"element", window}}}}}}}});
  }

  // The locator of the snapshot node whose element is titled `title` (or the window's, for
  // an empty title).
  NodeLocator locator_of(const std::string& title) {
    Result<TreeSnapshot> snapshot = take_snapshot(kHost, WindowKey{600, 41}, {});
    EXPECT_TRUE(snapshot.ok());
    if (!snapshot.ok()) return {};
    for (const NodeLocator& locator : snapshot->locators) {
      if (title.empty() ? locator.path.empty() : locator.title == cut_title(title)) return locator;
    }
    ADD_FAILURE() << "no locator titled " << title;
    return {};
  }

  static std::optional<std::string> cut_title(const std::string& title) {
    return title.size() > 256 ? title.substr(0, 256) + "…" : title;
  }

  // refind_element in the current window 41: the found element's title, or the error.
  std::string refind(const NodeLocator& locator) {
    Result<TargetWindow> target = open_target_window(kHost, WindowKey{600, 41});
    EXPECT_TRUE(target.ok());
    if (!target.ok()) return "no window";
    Result<AXElement> found = refind_element(target->window.get(), locator);
    if (!found.ok()) return std::string(wire_string(found.error()));
    return read_text(found->get(), "AXTitle").value_or("(untitled " + read_role(found->get()) + ")");
  }
};

TEST_F(RefindTest, FollowsThePathWhileTheWindowIsUnchanged) {
  load_window({button("Cancel"), with_children(element("AXList"), {button("OK"), button("OK")})});
  // Two "OK" buttons: the path tells them apart.
  Result<TreeSnapshot> snapshot = take_snapshot(kHost, WindowKey{600, 41}, {});
  ASSERT_TRUE(snapshot.ok());
  const NodeLocator& second_ok = snapshot->locators[2];
  ASSERT_EQ(second_ok.path, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(refind(second_ok), "OK");
  EXPECT_EQ(refind(locator_of("")), "(untitled AXWindow)");  // the empty path: the window
}

TEST_F(RefindTest, FindsAMovedElementBySearch) {
  load_window({button("Cancel"), button("Send")});
  const NodeLocator send = locator_of("Send");
  // A new element in front shifts every index; the old path now ends at "Cancel".
  load_window({button("Help"), with_children(element("AXList"), {button("Cancel"), button("Send")})});
  EXPECT_EQ(refind(send), "Send");

  const std::string long_title(300, 'l');
  load_window({button(long_title)});
  const NodeLocator cut = locator_of(long_title);
  load_window({button("x"), button(long_title)});
  EXPECT_EQ(refind(cut), long_title);  // compared in its cut form
}

TEST_F(RefindTest, RefusesWhenGoneOrNoLongerUnique) {
  load_window({button("Cancel"), button("Send")});
  const NodeLocator send = locator_of("Send");
  load_window({button("Cancel"), button("Send later")});
  EXPECT_EQ(refind(send), "a11y_element_stale");
  load_window({button("Cancel")});
  EXPECT_EQ(refind(send), "a11y_element_stale");
  load_window({button("Send"), with_children(element("AXList"), {button("Send")})});
  EXPECT_EQ(refind(send), "a11y_element_ambiguous");
  // The path still leads to a matching element: no search, no ambiguity.
  load_window({button("Cancel"), button("Send"), button("Send")});
  EXPECT_EQ(refind(send), "Send");
}

TEST_F(RefindTest, SearchIsBoundedInDepthAndElements) {
  load_window({button("Target")});
  const NodeLocator target = locator_of("Target");
  auto nested = [](int levels) {
    json chain = button("Target");
    for (int i = 1; i < levels; ++i) chain = with_children(element("AXGroup"), {chain});
    return chain;
  };
  load_window({button("Other"), nested(96)});  // 96 levels below the window: still searched
  EXPECT_EQ(refind(target), "Target");
  load_window({button("Other"), nested(97)});
  EXPECT_EQ(refind(target), "a11y_element_stale");

  json many = json::array();
  for (int i = 0; i < 40; ++i) {
    json row = json::array();
    for (int j = 0; j < 100; ++j) row.push_back(button("Other"));
    many.push_back(with_children(element("AXList"), row));
  }
  many.push_back(button("Target"));  // after 1 + 40 * 101 examined elements
  load_window(many);
  EXPECT_EQ(refind(target), "a11y_element_stale");
}

// A snapshot shows nothing inside a sensitive element, so nothing is looked for there: not by
// the path, not by the search. Pressing or reading a control that moved into a sheet would
// act on what the host was never shown.
TEST_F(RefindTest, NeverLooksInsideSensitiveElements) {
  load_window({button("Other"), button("Target")});
  const NodeLocator target = locator_of("Target");  // path [1]
  const json undecided = element("AXGroup", {{"errors", {{"AXSubrole", -25204}}}});
  struct Case {
    const char* what;
    json children;
    std::string found;
  };
  const Case cases[] = {
      {"moved into a plain group", {with_children(element("AXGroup"), {button("Target")})}, "Target"},
      {"moved into a sheet", {with_children(element("AXSheet"), {button("Target")})},
       "a11y_element_stale"},
      {"moved into a dialog", {with_children(element("AXGroup", {{"subrole", "AXDialog"}}), {button("Target")})},
       "a11y_element_stale"},
      {"moved into a group whose subrole cannot be read",
       {with_children(undecided, {button("Target")})}, "a11y_element_stale"},
  };
  for (const Case& c : cases) {
    load_window(c.children);
    EXPECT_EQ(refind(target), c.found) << c.what;
  }
}

TEST_F(RefindTest, SensitiveElementIsFoundByRoleAndSubrole) {
  const json secure = element("AXTextField", {{"subrole", "AXSecureTextField"},
                                              {"title", "Password"},
                                              {"description", "Account password"}});
  load_window({button("Cancel"), secure});
  Result<TreeSnapshot> snapshot = take_snapshot(kHost, WindowKey{600, 41}, {});
  ASSERT_TRUE(snapshot.ok());
  const NodeLocator field = snapshot->locators[1];
  ASSERT_EQ(field.path, (std::vector<uint32_t>{1}));
  EXPECT_EQ(field.title, std::nullopt);
  EXPECT_EQ(refind(field), "Password");
  load_window({button("Help"), button("Cancel"), secure});
  EXPECT_EQ(refind(field), "Password");
}

TEST_F(RefindTest, MatchesLocatorComparesRoleSubroleAndOwnTexts) {
  load_window({element("AXButton", {{"title", "Go"}, {"subrole", "AXToggle"}, {"description", ""}})});
  Result<TargetWindow> target = open_target_window(kHost, WindowKey{600, 41});
  ASSERT_TRUE(target.ok());
  const std::vector<AXElement> children = read_elements(target->window.get(), "AXChildren");
  ASSERT_EQ(children.size(), 1u);
  const NodeLocator exact{{0}, "AXButton", "AXToggle", "Go", std::nullopt, 0};
  EXPECT_TRUE(matches_locator(children[0].get(), exact));
  NodeLocator other = exact;
  other.subrole.reset();
  EXPECT_FALSE(matches_locator(children[0].get(), other));
  other = exact;
  other.title.reset();
  EXPECT_FALSE(matches_locator(children[0].get(), other));
  other = exact;
  other.description = "";  // an empty description reads as absent
  EXPECT_FALSE(matches_locator(children[0].get(), other));
  other = exact;
  other.role = "AXCheckBox";
  EXPECT_FALSE(matches_locator(children[0].get(), other));
}

}  // namespace
}  // namespace qf::test
