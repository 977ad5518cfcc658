// a11y_read over AT-SPI: a subtree's text as lines (table rows as cells joined by " | "),
// the byte budget, and nothing at all from the password field or anything inside it.
#include <gtest/gtest.h>

#include "platform/atspi/element_actions.h"
#include "platform/atspi/snapshot.h"
#include "platform/atspi/text_reading.h"
#include "support/atspi_target.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;
using qf::atspi::read_element_text;
using qf::atspi::take_snapshot;

class AtspiTextReading : public AppOnBusTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(bring_up_target({"--rows", "40"}));
    Result<TreeSnapshot> taken = take_snapshot(*engine_, app_->key(), {});
    ASSERT_TRUE(taken.ok());
    tree_ = std::move(*taken);
  }
  Result<TextRead> read(const A11yNode* node, uint64_t max_bytes = 16384) {
    return read_element_text(*engine_, app_->key(), *locator_of(tree_, node->ref), max_bytes);
  }

  TreeSnapshot tree_;
};

TEST_F(AtspiTextReading, WindowTextHasItsControlsAndTheTableInView) {
  Result<TextRead> text = read(&tree_.root);
  ASSERT_TRUE(text.ok()) << wire_string(text.error());
  EXPECT_EQ(text->role, "AXWindow");
  EXPECT_NE(text->text.find("Press me"), std::string::npos) << text->text;
  EXPECT_NE(text->text.find("Remember"), std::string::npos);
  EXPECT_NE(text->text.find("Row 0"), std::string::npos);
  EXPECT_FALSE(text->truncated);
  EXPECT_GT(text->nodes_visited, 5u);

  // A budget smaller than the text: cut, never past the budget.
  Result<TextRead> cut = read(&tree_.root, 20);
  ASSERT_TRUE(cut.ok());
  EXPECT_TRUE(cut->truncated);
  EXPECT_LT(cut->text.size(), 20u);
}

TEST_F(AtspiTextReading, TypedTextIsReadButThePasswordNever) {
  // Both fields hold text the user typed; only the plain one may be read.
  const A11yNode* field = find_node(tree_.root, [](const A11yNode& node) {
    return node.role == "AXTextField" && !node.subrole;
  });
  const A11yNode* password = find_node(tree_.root, [](const A11yNode& node) {
    return node.subrole == "AXSecureTextField";
  });
  ASSERT_NE(field, nullptr);
  ASSERT_NE(password, nullptr);
  for (const auto& [node, value] : {std::pair{field, "visible words"}, std::pair{password, "hunter2"}}) {
    ASSERT_TRUE(qf::atspi::perform_element_action(*engine_, app_->key(),
                                                  *locator_of(tree_, node->ref),
                                                  a11y::SetValue{value})
                    .ok());
  }
  ASSERT_TRUE(app_->process->wait_for_line("password length: 7", 3s));

  Result<TextRead> plain = read(field);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->text, "visible words");
  Result<TextRead> secret = read(password);
  ASSERT_FALSE(secret.ok());
  EXPECT_EQ(secret.error(), ErrorCode::a11y_unavailable);
  // The window's whole text leaves the field out, not even bullets of its length.
  Result<TextRead> window = read(&tree_.root);
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(window->text.find("hunter2"), std::string::npos);
  EXPECT_EQ(window->text.find("\xE2\x97\x8F"), std::string::npos);  // ●
  EXPECT_EQ(window->text.find("*******"), std::string::npos);
}

}  // namespace
}  // namespace qf::test::atspi
