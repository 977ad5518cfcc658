// Menu commands over AT-SPI on our GTK 3 application: a command runs in the application, a
// check item's mark is read before and after, and a path that breaks off says where and what
// was there instead.
#include <gtest/gtest.h>

#include "platform/atspi/menus.h"
#include "support/atspi_target.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;

class AtspiMenus : public AppOnBusTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(bring_up_target()); }
  MenuResult choose(const std::vector<std::string>& path) {
    return qf::atspi::operate_menu(*engine_, app_->key(), path);
  }
};

TEST_F(AtspiMenus, CommandRunsAndCheckItemReportsItsMark) {
  const MenuResult command = choose({"file", "Reset..."});
  EXPECT_TRUE(command.status.ok());
  EXPECT_EQ(command.outcome, MenuOutcome{});  // a plain item carries no mark
  EXPECT_TRUE(app_->process->wait_for_line("menu command: reset", 3s));

  const MenuResult wrap = choose({"File", "Wrap"});
  ASSERT_TRUE(wrap.status.ok());
  EXPECT_EQ(wrap.outcome.checked_before, true);
  EXPECT_EQ(wrap.outcome.checked_after, false);
  EXPECT_TRUE(app_->process->wait_for_line("menu wrap: off", 3s));
}

TEST_F(AtspiMenus, BrokenPathTellsTheDepthAndTheTitlesThere) {
  const struct {
    std::vector<std::string> path;
    uint64_t depth;
    std::vector<std::string> siblings;
  } cases[] = {
      {{"Edit"}, 0, {"File"}},
      {{"File", "Nope"}, 1, {"Wrap", "Reset"}},
  };
  for (const auto& c : cases) {
    const MenuResult result = choose(c.path);
    ASSERT_FALSE(result.status.ok());
    EXPECT_EQ(result.status.error(), ErrorCode::a11y_menu_item_missing);
    ASSERT_TRUE(result.miss);
    EXPECT_EQ(result.miss->depth, c.depth);
    EXPECT_EQ(result.miss->siblings, c.siblings);
  }
}

}  // namespace
}  // namespace qf::test::atspi
