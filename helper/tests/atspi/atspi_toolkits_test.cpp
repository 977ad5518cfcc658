// Toolkits whose trees read differently from GTK 3's at its own scale: GTK 4, which names
// unnamed widgets by their type and gives extents relative to its window, and GTK 3 scaled
// twice (GDK_SCALE=2), whose extents are logical pixels. Either way a snapshot's bounds must
// be where the control is on screen: a click at the middle of a button's bounds presses it,
// as the application itself reports.
#include <gtest/gtest.h>

#include "platform/atspi/app_tree.h"
#include "platform/atspi/roles.h"
#include "platform/atspi/snapshot.h"
#include "support/atspi_target.h"
#include "x11_support/test_desktop.h"

// Xlib last: its macros would break what follows it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;
using qf::atspi::take_snapshot;

class AtspiToolkits : public AppOnBusTest {};

// Clicks the middle of a node's bounds (relative to the snapshot's window), as a host would.
void click_middle_of(x11::XDisplay* display, const TreeSnapshot& snapshot, const A11yNode& node) {
  const auto& window = snapshot.window_bounds;
  const auto& bounds = *node.bounds;
  XTestFakeMotionEvent(display, -1, window[0] + bounds[0] + bounds[2] / 2,
                       window[1] + bounds[1] + bounds[3] / 2, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

TEST_F(AtspiToolkits, TypeNamesAreNoNames) {
  struct Case {
    const char* name;
    bool type_name;
  };
  const Case cases[] = {
      {"GtkMenuButton", true}, {"AdwGizmo", true},   {"GtkImage", true},
      {"Gtk", false},          {"Gtk button", false}, {"Gtkfoo", false},
      {"Open", false},         {"", false},           {"GtkEntry:", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qf::atspi::looks_like_type_name(c.name), c.type_name) << c.name;
  }
}

TEST_F(AtspiToolkits, ActionNamesInTheHostsVocabulary) {
  struct Case {
    const char* name;
    std::optional<std::string> host_name;
  };
  const Case cases[] = {
      {"click", "AXPress"},          {"Toggle", "AXPress"},          {"activate", "AXPress"},
      {"menu.popup", "AXShowMenu"},  {"clipboard.copy", std::nullopt}, {"window.close", std::nullopt},
      {"selection.select-all", std::nullopt}, {"expand or contract", "expand or contract"},
      {"edit", "edit"},              {"Clicks.Button", "Clicks.Button"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qf::atspi::host_action_name(c.name), c.host_name) << c.name;
  }
}

TEST_F(AtspiToolkits, Gtk4TreeHasNoTypeNamesAndBoundsOnScreen) {
#ifndef QF_GTK4_TARGET
  GTEST_SKIP() << "GTK 4 is not installed (libgtk-4-dev), so there is no GTK 4 window to read";
#else
  ASSERT_NO_FATAL_FAILURE(bring_up_app({QF_GTK4_TARGET}, "ready"));

  // Without static texts a button's label becomes its title, as it does only when the label
  // does not look operable for the clipboard shortcuts GTK 4 lists on every label.
  Result<TreeSnapshot> snapshot =
      take_snapshot(*engine_, app_->key(), SnapshotLimits{std::nullopt, std::nullopt, false});
  ASSERT_TRUE(snapshot.ok()) << wire_string(snapshot.error());
  EXPECT_EQ(snapshot->window_title, "Target4");
  for (const A11yNode* node : all_nodes(snapshot->root)) {
    for (const std::optional<std::string>& text : {node->title, node->description}) {
      EXPECT_FALSE(text && qf::atspi::looks_like_type_name(*text)) << *text;
    }
    for (const std::string& action : node->actions) {
      EXPECT_EQ(action.find('.'), std::string::npos) << action;
    }
  }
  const A11yNode* press = find_role(snapshot->root, "AXButton", "Press");
  ASSERT_NE(press, nullptr);
  ASSERT_TRUE(press->bounds);
  const A11yNode* icon = find_node(snapshot->root, [](const A11yNode& node) {
    return node.role == "AXButton" && !node.title && node.bounds.has_value();
  });
  ASSERT_NE(icon, nullptr);

  click_middle_of(desktop_->display(), *snapshot, *press);
  EXPECT_TRUE(app_->process->wait_for_line("button pressed 1", 5s));
  click_middle_of(desktop_->display(), *snapshot, *icon);
  EXPECT_TRUE(app_->process->wait_for_line("icon pressed 1", 5s));
#endif
}

TEST_F(AtspiToolkits, ScaledGtk3BoundsAreRootPixels) {
  ASSERT_NO_FATAL_FAILURE(bring_up_app(
      {"/usr/bin/env", "GDK_SCALE=2", QF_GTK_TARGET, "--at", "50", "50", "--rows", "20"}, "ready"));

  Result<TreeSnapshot> snapshot = take_snapshot(*engine_, app_->key(), {});
  ASSERT_TRUE(snapshot.ok()) << wire_string(snapshot.error());
  const std::optional<x11::Rectangle> client = x11::client_rectangle(desktop_->display(), app_->window);
  ASSERT_TRUE(client);
  // The window's bounds hold its client area in X's own pixels, not half of it.
  const auto& window = snapshot->window_bounds;
  EXPECT_LE(window[0], client->x);
  EXPECT_GE(window[0] + window[2], client->x + client->width);
  EXPECT_GE(window[1] + window[3], client->y + client->height);
  const A11yNode* button = find_role(snapshot->root, "AXButton", "Press me");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->bounds);
  click_middle_of(desktop_->display(), *snapshot, *button);
  EXPECT_TRUE(app_->process->wait_for_line("button pressed 1", 5s));
}

}  // namespace
}  // namespace qf::test::atspi
