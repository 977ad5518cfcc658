// Element actions over AT-SPI change the application's real state, as the application itself
// reports it on its output: press, focus, set_value (text and number), increment, decrement,
// scroll_to_visible and the wheel. The password field takes a value like any field (the Mac
// hides reading, not writing) and nothing of it comes back.
#include <gtest/gtest.h>

#include <thread>

#include "platform/atspi/element_actions.h"
#include "platform/atspi/snapshot.h"
#include "support/atspi_target.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;
using qf::atspi::perform_element_action;
using qf::atspi::take_snapshot;

class AtspiElementActions : public AppOnBusTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(bring_up_target()); }

  TreeSnapshot snapshot() {
    Result<TreeSnapshot> taken = take_snapshot(*engine_, app_->key(), {});
    EXPECT_TRUE(taken.ok());
    return taken.ok() ? std::move(*taken) : TreeSnapshot{};
  }

  // Acts on the first node of `role` (with `title` when given) in a fresh snapshot.
  Status act(const std::string& role, const std::optional<std::string>& title,
             const A11yAction& action) {
    const TreeSnapshot tree = snapshot();
    const A11yNode* node = find_role(tree.root, role, title);
    EXPECT_NE(node, nullptr) << role;
    if (node == nullptr) return ErrorCode::a11y_element_stale;
    return perform_element_action(*engine_, app_->key(), *locator_of(tree, node->ref), action);
  }

  bool reports(const std::string& line) {
    return app_->process->wait_for_line(line, 3s).has_value();
  }
};

TEST_F(AtspiElementActions, EachActionChangesTheApplication) {
  EXPECT_TRUE(act("AXButton", "Press me", a11y::Press{}).ok());
  EXPECT_TRUE(reports("button pressed 1"));
  // The button's new label is what the next snapshot reads.
  EXPECT_TRUE(find_role(snapshot().root, "AXButton", "Pressed 1"));

  EXPECT_TRUE(act("AXCheckBox", "Remember", a11y::Press{}).ok());
  EXPECT_TRUE(reports("check: on"));

  EXPECT_TRUE(act("AXTextField", std::nullopt, a11y::SetValue{"hello"}).ok());
  EXPECT_TRUE(reports("text: hello"));

  EXPECT_TRUE(act("AXIncrementor", std::nullopt, a11y::Increment{}).ok());
  EXPECT_TRUE(reports("spin: 1"));
  EXPECT_TRUE(act("AXIncrementor", std::nullopt, a11y::SetValue{"42"}).ok());
  EXPECT_TRUE(reports("spin: 42"));
  EXPECT_TRUE(act("AXIncrementor", std::nullopt, a11y::Decrement{}).ok());
  EXPECT_TRUE(reports("spin: 41"));

  EXPECT_TRUE(act("AXIncrementor", std::nullopt, a11y::Focus{}).ok());
  // The focus moves on the application's own time.
  bool focused = false;
  for (int i = 0; i < 50 && !focused; ++i) {
    const TreeSnapshot tree = snapshot();
    const A11yNode* spin = find_role(tree.root, "AXIncrementor");
    focused = spin != nullptr && spin->focused;
    if (!focused) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(focused);

  // A button has no Value: nothing to step, nothing changes.
  EXPECT_EQ(act("AXButton", "Pressed 1", a11y::Increment{}).error(),
            ErrorCode::a11y_action_unsupported);
}

TEST_F(AtspiElementActions, PasswordFieldTakesAValueAndGivesNothingBack) {
  const TreeSnapshot tree = snapshot();
  const A11yNode* password = find_node(tree.root, [](const A11yNode& node) {
    return node.subrole == "AXSecureTextField";
  });
  ASSERT_NE(password, nullptr);
  EXPECT_FALSE(password->value);
  EXPECT_FALSE(password->title);
  EXPECT_TRUE(password->actions.empty());
  EXPECT_TRUE(password->children.empty());
  const NodeLocator* locator = locator_of(tree, password->ref);
  ASSERT_NE(locator, nullptr);
  EXPECT_FALSE(locator->title);
  EXPECT_TRUE(perform_element_action(*engine_, app_->key(), *locator, a11y::SetValue{"secret"}).ok());
  EXPECT_TRUE(reports("password length: 6"));
  // Still nothing of it in the next snapshot.
  const TreeSnapshot after = snapshot();
  const A11yNode* again = find_node(after.root, [](const A11yNode& node) {
    return node.subrole == "AXSecureTextField";
  });
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->value);
}

TEST_F(AtspiElementActions, WheelMovesTheTableAndUnsupportedScrollToIsRefused) {
  const auto first_cell = [this]() -> std::optional<std::string> {
    const TreeSnapshot tree = snapshot();
    const A11yNode* cell = find_node(tree.root, [](const A11yNode& node) {
      return node.role == "AXCell" && node.title && node.title->rfind("Row ", 0) == 0;
    });
    return cell ? cell->title : std::nullopt;
  };
  EXPECT_EQ(first_cell(), "Row 0");
  EXPECT_TRUE(act("AXTable", std::nullopt, a11y::Scroll{0, 3}).ok());
  std::optional<std::string> moved;
  for (int i = 0; i < 50 && (moved = first_cell()) == "Row 0"; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(moved);
  EXPECT_NE(*moved, "Row 0");

  // GTK 3 implements no Component.ScrollTo: the action is refused, not reported as done.
  const TreeSnapshot tree = snapshot();
  const A11yNode* cell = find_role(tree.root, "AXCell", *moved);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(perform_element_action(*engine_, app_->key(), *locator_of(tree, cell->ref),
                                   a11y::ScrollToVisible{})
                .error(),
            ErrorCode::a11y_action_failed);
}

}  // namespace
}  // namespace qf::test::atspi
