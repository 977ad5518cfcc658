// Element text reading against small stand-in trees: rows, running inline text and what
// breaks it, leaves and their own texts, repeated lines, sensitive elements, and the byte
// and element budgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_collector.h"
#include "platform/macos_ax/text_reading.h"
#include "standin/desktop.h"
#include "support/desktop_fixture.h"
#include "support/element_desktop.h"

namespace qf {
namespace {

using nlohmann::json;

// These helpers build the JSON element descriptions a desktop is loaded from: a role plus a title,
// value, actions or children.
json text(const std::string& value) { return {{"role", "AXStaticText"}, {"value", value}}; }
json button(const std::string& title) {
  return {{"role", "AXButton"}, {"title", title}, {"actions", {"AXPress"}}};
}
json with(json element, json children) {
  element["children"] = std::move(children);
  return element;
}
json group(json children) { return with({{"role", "AXGroup"}}, std::move(children)); }
json cell(json children) { return with({{"role", "AXCell"}}, std::move(children)); }
json row(json cells) { return with({{"role", "AXRow"}}, std::move(cells)); }

class TextReading : public test::DesktopFixture {
 protected:
  // Reads the whole window holding `children`.
  Result<TextRead> read_window(const json& children, uint64_t max_bytes = 16384) {
    // Each call loads a fresh desktop, so no case sees another case's tree.
    load_desktop(test::element_desktop(children));
    // An empty path addresses the window itself; the reads expect its role AXWindow and ref 7
    // back.
    NodeLocator window = test::locator({}, "AXWindow", "Notes", 7);
    window.subrole = "AXStandardWindow";
    return read_element_text(test::element_host(), test::notes_window(), window, max_bytes);
  }
};

// nodes_visited includes the window: the link case visits the window, three static texts and the
// link, which makes 5.
struct ReadCase {
  const char* what;
  json children;
  std::string text;
  uint32_t nodes_visited;
};

// Lines join with "\n" and are trimmed at each break, so "Read " loses its space. A leaf's texts
// are trimmed before repeats are dropped, so " Name " and "Name" give one line. Only a line equal
// to the one just before it is dropped. A menu bar or sheet is counted, but its children are
// neither read nor visited.
TEST_F(TextReading, LinesOfRowsInlineRunsAndLeaves) {
  const std::vector<ReadCase> cases = {
      {"a row joins its cells",
       json::array({row({cell({text("A")}), cell({text("B")})})}), "A | B", 7},
      {"a row says a repeated cell once",
       json::array({row({cell({text("Same")}), cell({text("Same")})})}), "Same", 7},
      {"menu items are rows; cells without text add nothing",
       json::array({with({{"role", "AXMenuItem"}}, {button("Open"), cell(json::array())})}), "Open", 5},
      {"static texts side by side make one line without separators",
       json::array({group({text("A"), text("B"), text("C")})}), "ABC", 5},
      {"a link breaks the running line",
       json::array({text("Read "), with({{"role", "AXLink"}}, {text("the guide")}), text(" today")}),
       "Read\nthe guide\ntoday", 5},
      {"a titled group breaks the run too",
       json::array({text("x"), with({{"role", "AXGroup"}, {"title", "G"}}, {text("a"), text("b")}), text("y")}),
       "x\nab\ny", 6},
      {"a leaf gives its title, value and description once each",
       json::array({{{"role", "AXTextField"}, {"title", " Name "}, {"value", "Bob"}, {"description", "Name"}}}),
       "Name\nBob", 2},
      {"a button with children gives only its children's lines",
       json::array({with(button("Outer"), {text("Inner")})}), "Inner", 3},
      {"a line repeated right after itself is kept once",
       json::array({button("Same"), button("Same"), button("Other"), button("Same")}),
       "Same\nOther\nSame", 5},
      {"a static text with neither value nor title adds nothing; one with a title gives it",
       json::array({{{"role", "AXStaticText"}}, {{"role", "AXStaticText"}, {"title", "T"}}}), "T", 3},
      {"menu bars are not read",
       json::array({with({{"role", "AXMenuBar"}}, {button("File")}), button("Save")}), "Save", 3},
      {"the text of a secure field and of a sheet is never read",
       json::array({text("User"), {{"role", "AXTextField"}, {"subrole", "AXSecureTextField"}, {"value", "hunter2"}},
                    with({{"role", "AXSheet"}}, {button("Secret")}), button("Done")}),
       "User\nDone", 5},
      {"a secure field whose subrole cannot be read is not read either",
       json::array({{{"role", "AXTextField"}, {"subrole", "AXSecureTextField"}, {"value", "hunter2"},
                     {"errors", {{"AXSubrole", -25212}}}},
                    {{"role", "AXTextField"}, {"subrole", "AXSecureTextField"}, {"value", "hunter3"},
                     {"errors", {{"AXSubrole", -25204}}}},
                    button("Done")}),
       "Done", 4},
  };
  for (const ReadCase& c : cases) {
    const Result<TextRead> read = read_window(c.children);
    ASSERT_TRUE(read.ok()) << c.what << ": " << wire_string(read.error());
    EXPECT_EQ(read->text, c.text) << c.what;
    EXPECT_FALSE(read->truncated) << c.what;
    EXPECT_EQ(read->nodes_visited, c.nodes_visited) << c.what;
    EXPECT_EQ(read->role, "AXWindow");
    EXPECT_EQ(read->ref, 7u);
  }
}

// Path {1} leads to the second child, Box; the read returns that element's role and ref and only
// the text beneath it.
TEST_F(TextReading, ANodeInsideTheWindowIsFoundByItsLocator) {
  load_desktop(test::element_desktop(json::array({button("Skip"), with(button("Box"), {text("inside")})})));
  const Result<TextRead> read = read_element_text(
      test::element_host(), test::notes_window(), test::locator({1}, "AXButton", "Box", 3), 100);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->text, "inside");
  EXPECT_EQ(read->role, "AXButton");
  EXPECT_EQ(read->ref, 3u);
}

// A sensitive element that is found gives a11y_unavailable. A path into a sheet gives
// a11y_element_stale, and so does a locator whose subrole does not match the secure field.
TEST_F(TextReading, SensitiveElementsAndTheirContentsAreRefused) {
  const json sheet = with({{"role", "AXSheet"}}, {group({button("Deep")})});
  const json secure = {{"role", "AXTextField"}, {"subrole", "AXSecureTextField"}, {"value", "pw"}};
  load_desktop(test::element_desktop(json::array({sheet, secure})));
  const auto read = [](const NodeLocator& locator) {
    return read_element_text(test::element_host(), test::notes_window(), locator, 1000);
  };
  // The path leads into the sheet: the element is not looked for there.
  EXPECT_EQ(read(test::locator({0, 0, 0}, "AXButton", "Deep")).error(), ErrorCode::a11y_element_stale);
  EXPECT_EQ(read(test::locator({0}, "AXSheet")).error(), ErrorCode::a11y_unavailable);
  EXPECT_EQ(read(test::locator({1}, "AXTextField")).error(), ErrorCode::a11y_element_stale);
  NodeLocator secure_locator = test::locator({1}, "AXTextField");
  secure_locator.subrole = "AXSecureTextField";
  EXPECT_EQ(read(secure_locator).error(), ErrorCode::a11y_unavailable);
}

// The text is read only when every ancestor up to the application is known not to be
// sensitive: an ancestor that cannot be read may be the sheet the element now sits in. And
// the element is not looked for inside a sensitive element, whatever its own ancestry says.
TEST_F(TextReading, AnAncestryThatCannotBeReadIsNotSafe) {
  // Each AXParent error makes one link of the ancestry unreadable: the element's, a group's or the
  // window's, and each turns the read into a11y_unavailable. Inside a sheet the lookup refuses
  // first with a11y_element_stale, whether index 1 is absent or {0, 0} leads into the sheet.
  const json area = {{"role", "AXTextArea"}, {"title", "Notes"}, {"value", "the secret"}};
  const auto unreadable_parent = [](json element, int error) {
    element["errors"] = {{"AXParent", error}};
    return element;
  };
  struct Case {
    const char* what;
    json children;
    std::vector<uint32_t> path;
    json window_errors;
    std::string outcome;
  };
  const Case cases[] = {
      {"a readable ancestry", json::array({group({area})}), {0, 0}, json::object(), "Notes\nthe secret"},
      {"the element's parent cannot be read",
       json::array({group({unreadable_parent(area, -25204)})}), {0, 0}, json::object(),
       "a11y_unavailable"},
      {"a group's parent cannot be read",
       json::array({unreadable_parent(group({area}), -25212)}), {0, 0}, json::object(),
       "a11y_unavailable"},
      {"the window's parent cannot be read", json::array({group({area})}), {0, 0},
       {{"AXParent", -25204}}, "a11y_unavailable"},
      {"moved into a sheet that hides its parent",
       json::array({with({{"role", "AXSheet"}}, {unreadable_parent(area, -25204)})}), {1},
       json::object(), "a11y_element_stale"},
      {"moved into a sheet, the old path now leading into it",
       json::array({with({{"role", "AXSheet"}}, {unreadable_parent(area, -25204)})}), {0, 0},
       json::object(), "a11y_element_stale"},
  };
  for (const Case& c : cases) {
    json desktop = test::element_desktop(c.children);
    if (!c.window_errors.empty()) {
      // The window's errors go on the element of the first application's first window.
      desktop["apps"][0]["windows"][0]["element"]["errors"] = c.window_errors;
    }
    load_desktop(desktop);
    const Result<TextRead> read = read_element_text(
        test::element_host(), test::notes_window(), test::locator(c.path, "AXTextArea", "Notes"), 1000);
    EXPECT_EQ(read.ok() ? read->text : std::string(wire_string(read.error())), c.outcome) << c.what;
  }
}

struct BudgetCase {
  const char* what;
  json children;
  uint64_t max_bytes;
  std::string text;
};

// Each line costs its bytes plus one newline, and reading stops at the first line that does not
// fit. With 10 bytes, "aaaa\n" and "bbbb\n" take all 10. In the third case "ab\n" takes 3 and
// "0123456789\n" would make 14, so it and the later "cd" are lost. The row "bbbb | cc\n" needs 10
// after 2 are used.
TEST_F(TextReading, TheByteBudgetCountsANewlinePerLine) {
  const std::vector<BudgetCase> cases = {
      {"a leaf whose one text does not fit", json::array({button("twelve bytes")}), 10, ""},
      {"lines up to the budget", json::array({button("aaaa"), button("bbbb"), button("cccc")}), 10,
       "aaaa\nbbbb"},
      {"a running line that does not fit is lost, later lines too",
       json::array({button("ab"), text("0123456789"), button("cd")}), 10, "ab"},
      {"a row that does not fit", json::array({button("a"), row({cell({text("bbbb")}), cell({text("cc")})})}),
       10, "a"},
  };
  for (const BudgetCase& c : cases) {
    const Result<TextRead> read = read_window(c.children, c.max_bytes);
    ASSERT_TRUE(read.ok()) << c.what << ": " << wire_string(read.error());
    EXPECT_EQ(read->text, c.text) << c.what;
    EXPECT_TRUE(read->truncated) << c.what;
    // The last newline is counted but not written, so the text stays below the budget: 9 of 10 in
    // the second case.
    EXPECT_LT(read->text.size(), c.max_bytes) << c.what;
  }
}

TEST_F(TextReading, TheElementBudgetStopsAtTwentyThousand) {
  // 200 groups of 101 buttons: 20401 elements with the window. Only the first group's
  // buttons have titles, so the byte budget is not what stops the read.
  json groups = json::array();
  for (int g = 0; g < 200; ++g) {
    json buttons = json::array();
    for (int b = 0; b < 101; ++b) {
      buttons.push_back(g == 0 ? button("b" + std::to_string(b)) : json{{"role", "AXButton"}});
    }
    groups.push_back(group(std::move(buttons)));
  }
  const Result<TextRead> read = read_window(groups, 65536);
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->truncated);
  EXPECT_EQ(read->nodes_visited, kTextElementBudget);
  EXPECT_TRUE(read->text.starts_with("b0\nb1\nb2\n"));
  // Ending on b100 shows that all 101 titles of the first group were read before the stop.
  EXPECT_TRUE(read->text.ends_with("\nb100"));
}

// Text deeper than 96 levels below the element is not read, and the read says it is not
// complete; text that stops exactly at the limit is complete. Siblings after the cut are
// still read.
TEST_F(TextReading, TheDepthLimitMarksTheReadTruncated) {
  // Each wrap adds one AXList level, so the button sits levels + 1 below the window.
  const auto nested = [](int levels, const std::string& leaf) {
    json element = button(leaf);
    for (int i = 0; i < levels; ++i) element = with({{"role", "AXList"}}, json::array({element}));
    return element;
  };
  // The window is level 0: its child nested 95 times sits at level 96, one more at 97.
  const Result<TextRead> within = read_window(json::array({nested(95, "deep"), button("after")}));
  ASSERT_TRUE(within.ok());
  EXPECT_EQ(within->text, "deep\nafter");
  EXPECT_FALSE(within->truncated);

  // Traced: the button now sits at level 97 and is dropped, which sets truncated, yet the sibling
  // after it is still read.
  const Result<TextRead> beyond = read_window(json::array({nested(96, "deep"), button("after")}));
  ASSERT_TRUE(beyond.ok());
  EXPECT_EQ(beyond->text, "after");
  EXPECT_TRUE(beyond->truncated);
}

TEST_F(TextReading, TheTargetMustBeAnotherApplicationsWindow) {
  load_desktop(test::element_desktop(json::array({button("x")})));
  const NodeLocator window = test::locator({}, "AXWindow", "Notes");
  // A key naming the host's pid 500 is host_denied; window 9 of the notes application is another
  // window and gives target_not_foreground.
  EXPECT_EQ(read_element_text(test::element_host(), WindowKey{500, 40}, window, 100).error(),
            ErrorCode::host_denied);
  EXPECT_EQ(read_element_text(test::element_host(), WindowKey{test::kNotesPid, 9}, window, 100).error(),
            ErrorCode::target_not_foreground);
}

// The running line keeps only what a flush could still append.
TEST(RunningLine, KeepsTheTrimmedRunWithinTheBudget) {
  struct Case {
    std::vector<std::string> parts;
    std::optional<std::string> line;
  };
  const std::string spaces(200, ' ');
  // RunningLine(99) trims whitespace only at both ends of the joined parts; the trimmed line plus
  // a newline must fit 99 bytes, or line() is nullopt. Traced: 98 x's fit, 99 do not. "a", 200
  // spaces and "b" make 202 bytes and fail. No parts gives an empty line, not nullopt.
  const std::vector<Case> cases = {
      {{" a", "b ", " c "}, "ab  c"},
      {{spaces, "abc", spaces}, "abc"},
      {{"a", spaces}, "a"},
      {{"a", spaces, "b"}, std::nullopt},
      {{std::string(99, 'x')}, std::nullopt},
      {{std::string(98, 'x'), " "}, std::string(98, 'x')},
      {{"\xC2\xA0x\xE2\x80\x83"}, "x"},  // no-break space and em space are White_Space
      {{}, ""},
  };
  for (const Case& c : cases) {
    RunningLine running(99);
    for (const std::string& part : c.parts) running.append(part);
    const std::optional<std::string_view> line = running.line();
    EXPECT_EQ(line ? std::optional<std::string>(std::string(*line)) : std::nullopt, c.line)
        << c.parts.size();
  }
}

}  // namespace
}  // namespace qf
