// Snapshots of real GTK windows over AT-SPI: the Mac's numbering and node rules, bounds in
// root pixels that agree with where the window manager put the window, secrets shown as what
// they are and nothing more, and the budgets.
#include <gtest/gtest.h>

#include <set>

#include "platform/atspi/snapshot.h"
#include "support/atspi_target.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;
using qf::atspi::take_snapshot;

class AtspiSnapshot : public AppOnBusTest {};

TEST_F(AtspiSnapshot, TargetWindowHasTheMacsVocabularyNumberingAndRootPixelBounds) {
  ASSERT_NO_FATAL_FAILURE(bring_up_target());

  Result<TreeSnapshot> snapshot = take_snapshot(*engine_, app_->key(), {});
  ASSERT_TRUE(snapshot.ok()) << wire_string(snapshot.error());
  EXPECT_EQ(snapshot->window_title, "Target");
  EXPECT_EQ(snapshot->root.role, "AXWindow");
  EXPECT_EQ(snapshot->root.ref, 0u);
  EXPECT_EQ(snapshot->menus, std::vector<std::string>{"File"});

  // Pre-order numbers, unique, one locator per node, node_count the nodes in the tree.
  const std::vector<const A11yNode*> nodes = all_nodes(snapshot->root);
  EXPECT_EQ(snapshot->node_count, nodes.size());
  EXPECT_EQ(snapshot->locators.size(), nodes.size());
  std::set<uint32_t> refs;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_TRUE(refs.insert(nodes[i]->ref).second);
    if (i > 0) {
      EXPECT_GT(nodes[i]->ref, nodes[i - 1]->ref);
    }
    EXPECT_NE(locator_of(*snapshot, nodes[i]->ref), nullptr);
  }

  const A11yNode* button = find_role(snapshot->root, "AXButton", "Press me");
  ASSERT_NE(button, nullptr);
  EXPECT_NE(std::find(button->actions.begin(), button->actions.end(), "AXPress"),
            button->actions.end());
  EXPECT_TRUE(find_role(snapshot->root, "AXCheckBox", "Remember"));
  const A11yNode* spin = find_role(snapshot->root, "AXIncrementor");
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value, "0");
  EXPECT_TRUE(find_role(snapshot->root, "AXTextField"));

  // The window's bounds are where the window manager placed it, frame included; the
  // button's lie inside it, where X says the button's pixels are.
  const std::optional<x11::Rectangle> client =
      x11::client_rectangle(desktop_->display(), app_->window);
  ASSERT_TRUE(client);
  const auto& window = snapshot->window_bounds;
  EXPECT_LE(window[0], client->x);
  EXPECT_LE(window[1], client->y);
  EXPECT_GE(window[0] + window[2], client->x + client->width);
  EXPECT_GE(window[1] + window[3], client->y + client->height);
  ASSERT_TRUE(button->bounds);
  const auto& b = *button->bounds;
  EXPECT_GE(window[0] + b[0], client->x);
  EXPECT_GE(window[1] + b[1], client->y);
  EXPECT_LE(window[0] + b[0] + b[2], client->x + client->width);
  EXPECT_GT(b[2], 20);
  EXPECT_GT(b[3], 10);
}

TEST_F(AtspiSnapshot, BudgetsCutTheTreeAndSayWhere) {
  ASSERT_NO_FATAL_FAILURE(bring_up_target());
  const struct {
    SnapshotLimits limits;
    uint32_t most_nodes;
  } cases[] = {
      {{5, std::nullopt, true}, 5},  // the node budget
      {{std::nullopt, 1, true}, 1},  // the root alone
  };
  for (const auto& c : cases) {
    Result<TreeSnapshot> snapshot = take_snapshot(*engine_, app_->key(), c.limits);
    ASSERT_TRUE(snapshot.ok());
    EXPECT_TRUE(snapshot->truncated);
    EXPECT_LE(snapshot->node_count, c.most_nodes);
    EXPECT_EQ(all_nodes(snapshot->root).size(), snapshot->node_count);
    EXPECT_TRUE(find_node(snapshot->root, [](const A11yNode& node) { return node.truncated; }));
  }
}

// A GTK application Debian ships, read as it comes: every kept node numbered and placed
// inside its window, the tree not cut.
TEST_F(AtspiSnapshot, DebianGtkApplication) {
  ASSERT_NO_FATAL_FAILURE(bring_up_app({"gtk3-widget-factory"}, ""));
  Result<TreeSnapshot> snapshot = take_snapshot(*engine_, app_->key(), {});
  ASSERT_TRUE(snapshot.ok()) << wire_string(snapshot.error());
  EXPECT_FALSE(snapshot->truncated);
  EXPECT_GT(snapshot->node_count, 50u);
  EXPECT_EQ(snapshot->app_name, "gtk3-widget-factory");
  const auto& window = snapshot->window_bounds;
  int placed = 0;
  for (const A11yNode* node : all_nodes(snapshot->root)) {
    if (!node->bounds) continue;
    ++placed;
    const auto& b = *node->bounds;
    EXPECT_GE(b[0], 0) << node->role;
    EXPECT_GE(b[1], 0) << node->role;
    EXPECT_LE(b[0] + b[2], window[2]) << node->role;
    EXPECT_LE(b[1] + b[3], window[3]) << node->role;
  }
  EXPECT_GT(placed, 50);
  EXPECT_TRUE(find_role(snapshot->root, "AXButton"));
  EXPECT_TRUE(find_role(snapshot->root, "AXCheckBox"));
}

}  // namespace
}  // namespace qf::test::atspi
