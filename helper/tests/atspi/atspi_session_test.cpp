// The accessibility requests through the X11 quillfern, as a host written for the Mac speaks
// them: a snapshot of the window in front, an element pressed by its ref, text typed, the
// password field read neither in the tree nor by a11y_read, a menu command, and the
// accessibility switch put back when the session ends, however it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "platform/atspi/bus.h"
#include "platform/atspi/switches.h"
#include "x11_support/quillfern_session.h"
#include "support/atspi_target.h"
#include "x11_support/test_desktop.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using x11::QuillfernSession;

const json* find(const json& node, const std::function<bool(const json&)>& match) {
  if (match(node)) return &node;
  if (node.contains("children")) {
    for (const json& child : node["children"]) {
      if (const json* found = find(child, match)) return found;
    }
  }
  return nullptr;
}

std::optional<bool> accessibility_enabled() {
  auto bus = qf::atspi::AccessibilityBus::connect();
  if (!bus) return std::nullopt;
  return qf::atspi::accessibility_enabled(*bus);
}

TEST(AtspiSession, HostForTheMacWorksUnchanged) {
  x11::PrivateDesktop* desktop = x11::test_desktop();
  ASSERT_NE(desktop, nullptr);
  std::optional<DetachedApp> app = start_detached_target(*desktop);
  ASSERT_TRUE(app);
  ASSERT_EQ(accessibility_enabled(), false);
  QuillfernSession quillfern(*desktop);
  ASSERT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), "");

  json snapshot;
  for (int i = 0; i < 50; ++i) {  // the application registers on its own time
    snapshot = quillfern.request({{"op", "a11y_snapshot"}});
    if (QuillfernSession::code_of(snapshot) != "a11y_app_not_registered") break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(QuillfernSession::code_of(snapshot), "") << snapshot.dump();
  EXPECT_EQ(accessibility_enabled(), true);
  const json& tree = snapshot["result"]["tree"];
  EXPECT_EQ(tree["window_title"], "Target");
  EXPECT_EQ(tree["menus"], json::array({"File"}));
  EXPECT_EQ(tree["window"]["pid"], app->pid);
  const json* button = find(tree["root"], [](const json& n) {
    return n["role"] == "AXButton" && n.value("title", "") == "Press me";
  });
  ASSERT_NE(button, nullptr);
  const json* password = find(tree["root"], [](const json& n) {
    return n.value("subrole", "") == "AXSecureTextField";
  });
  ASSERT_NE(password, nullptr);
  EXPECT_FALSE(password->contains("value"));
  EXPECT_FALSE(password->contains("title"));
  const std::string token = snapshot["result"]["tree_token"];

  const json read = quillfern.request(
      {{"op", "a11y_read"}, {"tree_token", token}, {"node_ref", (*password)["ref"]}});
  EXPECT_EQ(QuillfernSession::code_of(read), "a11y_unavailable") << read.dump();

  const json pressed = quillfern.request({{"op", "a11y_act"},
                                          {"tree_token", token},
                                          {"node_ref", (*button)["ref"]},
                                          {"action", {{"kind", "press"}}}});
  EXPECT_EQ(pressed["result"]["committed"], true) << pressed.dump();
  EXPECT_TRUE(app->wait_for_line("button pressed 1", 5s));

  // Typing goes to the focused text field through the keyboard, as a user's would.
  json again = quillfern.request({{"op", "a11y_snapshot"}});
  ASSERT_EQ(QuillfernSession::code_of(again), "");
  const json typed = quillfern.request(
      {{"op", "a11y_type"}, {"tree_token", again["result"]["tree_token"]}, {"text", "hi"}});
  EXPECT_EQ(typed["result"]["committed"], true) << typed.dump();
  EXPECT_TRUE(app->wait_for_line("text: hi", 5s));

  json third = quillfern.request({{"op", "a11y_snapshot"}});
  ASSERT_EQ(QuillfernSession::code_of(third), "");
  const json menu = quillfern.request({{"op", "a11y_menu"},
                                       {"tree_token", third["result"]["tree_token"]},
                                       {"path", {"File", "Wrap"}}});
  EXPECT_EQ(menu["result"]["committed"], true) << menu.dump();
  EXPECT_EQ(menu["result"]["checked_before"], true);
  EXPECT_EQ(menu["result"]["checked_after"], false);
  EXPECT_TRUE(app->wait_for_line("menu wrap: off", 5s));

  const json listed = quillfern.request({{"op", "a11y_list_windows"}, {"include_minimized", false}});
  ASSERT_EQ(QuillfernSession::code_of(listed), "") << listed.dump();
  EXPECT_EQ(listed["result"]["platform"], "linux-x11");
  ASSERT_EQ(listed["result"]["windows"].size(), 1u);
  EXPECT_EQ(listed["result"]["windows"][0]["title"], "Target");

  EXPECT_EQ(quillfern.request({{"op", "close"}})["ok"], true);
  EXPECT_EQ(accessibility_enabled(), false);
  quillfern.finish();
}

TEST(AtspiSession, SwitchIsPutBackWhenTheSessionEndsBySignal) {
  x11::PrivateDesktop* desktop = x11::test_desktop();
  ASSERT_NE(desktop, nullptr);
  std::optional<DetachedApp> app = start_detached_target(*desktop);
  ASSERT_TRUE(app);
  QuillfernSession quillfern(*desktop);
  ASSERT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), "");
  json snapshot;
  for (int i = 0; i < 50; ++i) {
    snapshot = quillfern.request({{"op", "a11y_snapshot"}});
    if (QuillfernSession::code_of(snapshot) != "a11y_app_not_registered") break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(QuillfernSession::code_of(snapshot), "");
  EXPECT_EQ(accessibility_enabled(), true);
  quillfern.process().send_signal(SIGTERM);
  quillfern.finish();
  EXPECT_EQ(accessibility_enabled(), false);
}

}  // namespace
}  // namespace qf::test::atspi
