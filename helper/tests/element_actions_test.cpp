// Element actions against the stand-in: which accessibility action or attribute write each
// kind becomes, what the element must offer, nothing done on a locked screen, and the
// scroll's wheel events at the element's centre, where the pointer goes first, with the
// checks of the window under it before every step.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/macos_ax/element_actions.h"
#include "standin/desktop.h"
#include "support/desktop_fixture.h"
#include "support/element_desktop.h"

namespace qf {
namespace {

using nlohmann::json;

// Notes' window's children, in order; an entry's position is the index child() takes. Each entry
// gives what the element offers: actions, a value, its focus, a frame. Broken's "errors" entry
// makes its AXPress fail. List is framed at (200, 200), 400 by 300, so its centre is (400, 350),
// where the scroll tests expect every event.
json window_children() {
  return json::array({
      {{"role", "AXButton"}, {"title", "Save"}, {"actions", {"AXPress"}}, {"frame", {120, 100, 80, 28}}},
      {{"role", "AXButton"}, {"title", "Open"}, {"actions", {"AXShowMenu", "AXOpen"}}},
      {{"role", "AXStaticText"}, {"title", "Label"}, {"focused", false}},
      {{"role", "AXTextField"}, {"title", "Name"}, {"value", "old"}, {"focused", false}},
      {{"role", "AXButton"}, {"title", "Plain"}, {"focused", false}, {"actions", {"AXPick", "AXConfirm"}}},
      {{"role", "AXSlider"}, {"title", "Volume"}, {"value", 5},
       {"actions", {"AXIncrement", "AXDecrement", "AXShowMenu", "AXScrollToVisible"}}},
      {{"role", "AXButton"}, {"title", "Broken"}, {"actions", {"AXPress"}},
       {"errors", {{"AXPress", -25200}}}},
      {{"role", "AXScrollArea"}, {"title", "List"}, {"frame", {200, 200, 400, 300}}},
      {{"role", "AXButton"}, {"title", "Frameless"}, {"frame", {0, 0, 10, 10}}, {"frame_as", "none"}},
  });
}

// A locator with a one-step index path and the role and title the element must still show; the
// Renamed case, with the right index and a different title, is refused as stale.
NodeLocator child(uint32_t index, const char* role, const char* title) {
  return test::locator({index}, role, title);
}

class ElementActions : public test::DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(test::element_desktop(window_children()));
    standin::set_action_hook([this](const standin::ElementPtr& element, const std::string& name) {
      const auto title = element->attributes.find("AXTitle");
      const std::string who = title == element->attributes.end()
                                  ? "?"
                                  : std::get<std::string>(title->second);
      performed_.push_back(who + " " + name);
    });
  }
  // Acts in Notes' window for the element host, without a caller's guard.
  Status act(const NodeLocator& locator, const A11yAction& action) {
    return perform_element_action(test::element_host(), test::notes_window(), locator, action);
  }
  std::vector<std::string> performed_;
};

struct ActionCase {
  NodeLocator locator;
  A11yAction action;
  std::optional<ErrorCode> error;  // nullopt: ok
  std::vector<std::string> performed;
};

// Press takes AXPress where it is offered, else AXOpen over AXShowMenu for Open and AXConfirm over
// AXPick for Plain. Focus writes AXFocused, and SetValue writes AXFocused then AXValue, with a tab
// allowed in the text. The slider's kinds map to actions of the same names. A kind the element
// lacks is unsupported, and a title that no longer matches is stale.
TEST_F(ElementActions, EachKindUsesWhatTheElementOffers) {
  const std::vector<ActionCase> cases = {
      {child(0, "AXButton", "Save"), a11y::Press{}, std::nullopt, {"Save AXPress"}},
      {child(1, "AXButton", "Open"), a11y::Press{}, std::nullopt, {"Open AXOpen"}},
      {child(4, "AXButton", "Plain"), a11y::Press{}, std::nullopt, {"Plain AXConfirm"}},
      {child(2, "AXStaticText", "Label"), a11y::Press{}, ErrorCode::a11y_action_unsupported, {}},
      {child(2, "AXStaticText", "Label"), a11y::Focus{}, std::nullopt, {"Label AXFocused"}},
      {child(3, "AXTextField", "Name"), a11y::SetValue{"new\ttext"}, std::nullopt,
       {"Name AXFocused", "Name AXValue"}},
      {child(4, "AXButton", "Plain"), a11y::SetValue{"x"}, ErrorCode::a11y_action_unsupported, {}},
      {child(5, "AXSlider", "Volume"), a11y::Increment{}, std::nullopt, {"Volume AXIncrement"}},
      {child(5, "AXSlider", "Volume"), a11y::Decrement{}, std::nullopt, {"Volume AXDecrement"}},
      {child(5, "AXSlider", "Volume"), a11y::ShowMenu{}, std::nullopt, {"Volume AXShowMenu"}},
      {child(5, "AXSlider", "Volume"), a11y::ScrollToVisible{}, std::nullopt,
       {"Volume AXScrollToVisible"}},
      {child(0, "AXButton", "Save"), a11y::Increment{}, ErrorCode::a11y_action_unsupported, {}},
      {child(6, "AXButton", "Broken"), a11y::Press{}, ErrorCode::a11y_action_failed, {}},
      {child(0, "AXButton", "Renamed"), a11y::Press{}, ErrorCode::a11y_element_stale, {}},
      {child(8, "AXButton", "Frameless"), a11y::Scroll{0, 1}, ErrorCode::a11y_action_failed, {}},
  };
  for (const ActionCase& c : cases) {
    performed_.clear();
    // Each case is named by its locator's title and the index of its action's alternative.
    const std::string what = *c.locator.title + " #" + std::to_string(c.action.index());
    const Status status = act(c.locator, c.action);
    if (c.error) {
      EXPECT_EQ(status.ok() ? std::optional<ErrorCode>() : status.error(), c.error) << what;
    } else {
      EXPECT_TRUE(status.ok()) << what << " " << wire_string(status.error());
    }
    // Compared for refused cases too, so a refusal must perform nothing, not even part of a
    // SetValue.
    EXPECT_EQ(performed_, c.performed) << what;
  }
  // No case posts an event, Frameless's scroll included, which fails before the pointer is moved.
  EXPECT_TRUE(standin::posted_events().empty());
}

TEST_F(ElementActions, SetValueWritesTheTextAndFocuses) {
  ASSERT_TRUE(act(child(3, "AXTextField", "Name"), a11y::SetValue{"Groceries"}).ok());
  const standin::ElementPtr field = standin::find_element_titled("Name");
  EXPECT_EQ(std::get<std::string>(field->attributes.at("AXValue")), "Groceries");
  EXPECT_EQ(std::get<bool>(field->attributes.at("AXFocused")), true);

  // Without AXValue nothing is written, not even the focus.
  EXPECT_EQ(act(child(4, "AXButton", "Plain"), a11y::SetValue{"x"}).error(),
            ErrorCode::a11y_action_unsupported);
  // Plain's AXFocused stays false, so SetValue checks for AXValue before it writes the focus.
  EXPECT_EQ(std::get<bool>(standin::find_element_titled("Plain")->attributes.at("AXFocused")), false);
}

TEST_F(ElementActions, NothingIsPerformedOnALockedScreen) {
  // Every case below runs with the screen locked.
  standin::desktop().session->locked = true;
  const std::vector<ActionCase> cases = {
      {child(0, "AXButton", "Save"), a11y::Press{}, ErrorCode::screen_locked, {}},
      {child(2, "AXStaticText", "Label"), a11y::Focus{}, ErrorCode::screen_locked, {}},
      {child(3, "AXTextField", "Name"), a11y::SetValue{"x"}, ErrorCode::screen_locked, {}},
      {child(5, "AXSlider", "Volume"), a11y::Increment{}, ErrorCode::screen_locked, {}},
      {child(7, "AXScrollArea", "List"), a11y::Scroll{0, 1}, ErrorCode::screen_locked, {}},
      // Nothing would be performed: the element's own answer stands.
      {child(2, "AXStaticText", "Label"), a11y::Press{}, ErrorCode::a11y_action_unsupported, {}},
  };
  for (const ActionCase& c : cases) {
    const Status status = act(c.locator, c.action);
    EXPECT_EQ(status.ok() ? std::optional<ErrorCode>() : status.error(), c.error)
        << *c.locator.title << " #" << c.action.index();
  }
  // The lock stopped every action and every event, and the text field still holds its old value.
  EXPECT_TRUE(performed_.empty());
  EXPECT_TRUE(standin::posted_events().empty());
  EXPECT_EQ(std::get<std::string>(standin::find_element_titled("Name")->attributes.at("AXValue")),
            "old");
}

TEST_F(ElementActions, ScrollMovesThePointerToTheCentreThenPostsLineStepsVerticalFirst) {
  standin::desktop().pointer = {1200, 780};  // over the host's window
  // Scroll{-2, 3} becomes 3 vertical steps, each wheel (-1, 0), then 2 horizontal steps, each (0,
  // 1). Each step is one unit with its sign reversed, and the vertical step uses the first wheel
  // slot. With the pointer's move first, that makes 6 events.
  ASSERT_TRUE(act(child(7, "AXScrollArea", "List"), a11y::Scroll{-2, 3}).ok());
  const auto& events = standin::posted_events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].type, kCGEventMouseMoved);
  std::vector<std::string> wheels;
  for (const standin::PostedEvent& event : events) {
    EXPECT_FALSE(event.to_pid);  // the HID event tap
    // Every event, the move included, is at List's centre (400, 350), though the pointer started
    // over the host's window.
    EXPECT_EQ(event.x, 400);
    EXPECT_EQ(event.y, 350);
    if (event.type == kCGEventMouseMoved) continue;
    EXPECT_EQ(event.type, kCGEventScrollWheel);
    // Each wheel event names Notes' window, the target.
    EXPECT_EQ(event.window, test::kNotesWindow);
    ASSERT_TRUE(event.wheel);
    wheels.push_back(std::to_string((*event.wheel)[0]) + "," + std::to_string((*event.wheel)[1]));
  }
  EXPECT_EQ(wheels, (std::vector<std::string>{"-1,0", "-1,0", "-1,0", "0,1", "0,1"}));
  // A scroll performs no accessibility action.
  EXPECT_TRUE(performed_.empty());
}

// Wheel events reach the window under the pointer: it must arrive over the window checked at
// the centre and stay there, the screen unlocked and the caller's guard agreeing, before
// every step.
TEST_F(ElementActions, WheelStepsGoOutOnlyWhileThePointerIsOverTheCheckedWindow) {
  // A change is made once after_events events have gone out (0 means before the action starts),
  // and the case gives the code and the number of events posted that must follow.
  struct Case {
    const char* what;
    std::size_t after_events;  // the change comes once this many events went out
    std::function<void()> change;
    ErrorCode code;
    std::size_t posted;
  };
  // What the caller's guard below reports; a case sets it to make the guard refuse.
  std::optional<ErrorCode> refusal;
  const std::vector<Case> cases = {
      {"the pointer lands on the host's window", 1,
       [] { standin::desktop().pointer = {1200, 780}; }, ErrorCode::host_denied, 1},
      {"the pointer lands on the bare desktop", 1,
       [] { standin::desktop().pointer = {20, 850}; }, ErrorCode::target_not_foreground, 1},
      {"a window of another application slides under the pointer", 2,
       [] {
         // Window 60 of pid 700 covers (350, 300) to (450, 400). At the front of the list, it lies
         // over the centre (400, 350) from the second event on.
         standin::desktop().windows.insert(standin::desktop().windows.begin(),
                                           standin::Window{60, 700, 0, 350, 300, 100, 100});
       },
       ErrorCode::target_not_foreground, 2},
      {"the screen locks between steps", 3,
       [] { standin::desktop().session->locked = true; }, ErrorCode::screen_locked, 3},
      {"the caller refuses between steps", 2, [&refusal] { refusal = ErrorCode::foreground_changed; },
       ErrorCode::foreground_changed, 2},
      {"the caller refuses before the pointer moves", 0,
       [&refusal] { refusal = ErrorCode::topology_mismatch; }, ErrorCode::topology_mismatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json desktop = test::element_desktop(window_children());
    // pid 700 joins the process list for the window one case inserts.
    desktop["processes"].push_back({{"pid", 700}, {"ppid", 1}, {"start_us", 5}});
    load_desktop(desktop);
    standin::clear_posted_events();
    refusal.reset();
    // Runs after every posted event and makes the case's change when the count reaches
    // after_events. Scroll{0, 4} is at most a move and four wheel steps, so a lock after 3 events
    // lets the move and two steps out and stops the third.
    standin::set_post_hook([&](const standin::PostedEvent&) {
      if (standin::posted_events().size() == c.after_events) c.change();
    });
    // A change due before any event is made here, so the guard refuses before the pointer moves
    // and nothing is posted.
    if (c.after_events == 0) c.change();
    // The fourth argument is the caller's guard, consulted before every step; it is ok until
    // refusal holds a code.
    const Status status =
        perform_element_action(test::element_host(), test::notes_window(),
                               child(7, "AXScrollArea", "List"), a11y::Scroll{0, 4},
                               [&] { return refusal ? Status(*refusal) : Status(); });
    EXPECT_EQ(status.ok() ? std::optional<ErrorCode>() : status.error(), c.code);
    EXPECT_EQ(standin::posted_events().size(), c.posted);
    // The hook captures this iteration's case, so it is removed before the next.
    standin::set_post_hook(nullptr);
  }
}

// Windows put in front of Notes' window over the scroll area's centre (400, 350).
struct Cover {
  const char* what;
  json window;
  ErrorCode error;
};

// The host's windows deny at layer 3 and at layer 8 alike, the child's window covering the whole
// screen. Another application's layer-0 window over the centre means the target is not in front.
TEST_F(ElementActions, ScrollRefusesWhenTheCentreIsNotTheTargetsWindow) {
  const std::vector<Cover> covers = {
      {"another application", {{"number", 60}, {"pid", 700}, {"layer", 0},
                               {"x", 350}, {"y", 300}, {"width", 100}, {"height", 100}},
       ErrorCode::target_not_foreground},
      {"a floating panel of the host", {{"number", 61}, {"pid", 500}, {"layer", 3},
                                        {"x", 350}, {"y", 300}, {"width", 100}, {"height", 100}},
       ErrorCode::host_denied},
      {"a window of the host's child", {{"number", 62}, {"pid", test::kHostChildPid}, {"layer", 8},
                                        {"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}},
       ErrorCode::host_denied},
  };
  for (const Cover& cover : covers) {
    json desktop = test::element_desktop(window_children());
    desktop["processes"].push_back({{"pid", 700}, {"ppid", 1}, {"start_us", 5}});
    // Inserted first in the list, the cover lies in front of Notes' window.
    desktop["windows"].insert(desktop["windows"].begin(), cover.window);
    load_desktop(desktop);
    EXPECT_EQ(act(child(7, "AXScrollArea", "List"), a11y::Scroll{0, 1}).error(), cover.error)
        << cover.what;
  }
  // A panel of another application above layer 0 does not stand in the way.
  json desktop = test::element_desktop(window_children());
  desktop["processes"].push_back({{"pid", 700}, {"ppid", 1}, {"start_us", 5}});
  const json menu_strip = {{"number", 63}, {"pid", 700}, {"layer", 24},
                           {"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}};
  desktop["windows"].insert(desktop["windows"].begin(), menu_strip);
  load_desktop(desktop);
  EXPECT_TRUE(act(child(7, "AXScrollArea", "List"), a11y::Scroll{0, 1}).ok());
  EXPECT_EQ(standin::posted_events().size(), 2u);  // the pointer's move and the wheel step
}

TEST_F(ElementActions, ScrollStopsAtTheFirstEventThatCannotBeMade) {
  standin::set_post_hook([](const standin::PostedEvent&) {
    if (standin::posted_events().size() == 2) standin::desktop().faults.event = true;
  });
  EXPECT_EQ(act(child(7, "AXScrollArea", "List"), a11y::Scroll{0, 5}).error(),
            ErrorCode::macos_action_failed);
  EXPECT_EQ(standin::posted_events().size(), 2u);
}

// A key with no pid, or with Notes' pid and window 99, finds no target window; window 40 of pid
// 500 is the host's and is denied. None of them performs anything.
TEST_F(ElementActions, TheTargetWindowMustExistAndNotBeTheHosts) {
  const NodeLocator save = child(0, "AXButton", "Save");
  EXPECT_EQ(perform_element_action(test::element_host(), WindowKey{std::nullopt, 41}, save,
                                   a11y::Press{}).error(),
            ErrorCode::target_not_foreground);
  EXPECT_EQ(perform_element_action(test::element_host(), WindowKey{test::kNotesPid, 99}, save,
                                   a11y::Press{}).error(),
            ErrorCode::target_not_foreground);
  EXPECT_EQ(perform_element_action(test::element_host(), WindowKey{500, 40}, save,
                                   a11y::Press{}).error(),
            ErrorCode::host_denied);
  EXPECT_TRUE(performed_.empty());
}

}  // namespace
}  // namespace qf
