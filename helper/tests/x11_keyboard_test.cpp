// Keys and typing through the X11 platform's seam, into our GTK application: a text with
// characters on and off the keymap arrives exactly; a shortcut uses Control for cmd; and when
// the focus moves to another window in the middle of a text, the typing stops there, since X
// delivers keys to whichever window has the focus.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/input.h"
#include "platform/process_info.h"
#include "x11_support/desktop_windows.h"
#include "x11_support/target_app.h"
#include "x11_support/test_desktop.h"

namespace qf::test::x11 {
namespace {

using namespace std::chrono_literals;

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = test_desktop();
    ASSERT_NE(desktop_, nullptr);
    // The host is a process beside the application, never its parent.
    host_process_ = desktop_->launch({"sleep", "1000000"}, false);
    auto info = read_process_info(host_process_->pid());
    ASSERT_TRUE(info);
    host_ = HostIdentity{info->pid, info->start_us};
  }

  PrivateDesktop* desktop_ = nullptr;
  std::unique_ptr<SpawnedProcess> host_process_;
  HostIdentity host_;
  HeldKeys held_;
};

TEST_F(Keyboard, TextOnAndOffTheKeymapArrivesExactly) {
  TargetApp app(*desktop_, 200, 150);
  ASSERT_TRUE(app.ok());
  const std::string text = "Hello, wörld! ½ € ж 😀 ~";
  Status typed = type_text(held_, host_, app.pid(), text);
  ASSERT_TRUE(typed.ok()) << static_cast<int>(typed.error());
  EXPECT_TRUE(app.process().wait_for_line("text: " + text, 5s)) << app.process().lines().back();
  EXPECT_TRUE(held_.empty());
}

TEST_F(Keyboard, CmdIsControlAndNamedKeysAreTheirKeysyms) {
  TargetApp app(*desktop_, 200, 150);
  ASSERT_TRUE(app.ok());
  ASSERT_TRUE(type_text(held_, host_, app.pid(), "abc").ok());
  ASSERT_TRUE(app.process().wait_for_line("text: abc", 5s));
  // cmd+a selects all (Control+A in GTK), then Delete (BackSpace) empties the field.
  ASSERT_TRUE(press_key(held_, host_, app.pid(), "a", {Modifier::cmd}).ok());
  ASSERT_TRUE(press_key(held_, host_, app.pid(), "DELETE", {}).ok());
  EXPECT_TRUE(app.process().wait_for_line("text: ", 5s));
  EXPECT_EQ(app.process().lines().back(), "text: ");
}

TEST_F(Keyboard, FocusMovedAwayMidTextStopsTheTyping) {
  TargetApp other(*desktop_, 800, 300, "Other");
  TargetApp app(*desktop_, 200, 150);
  ASSERT_TRUE(other.ok() && app.ok());
  int pairs = 0;
  // Before the fifth key the other window takes the focus, as a user's click would.
  const EventGuard move_focus_at_fifth_key = [&]() -> Status {
    if (++pairs == 5) {
      request_activation(desktop_->display(), other.window());
      EXPECT_TRUE(wait_until_active(desktop_->display(), other.window(), 5s));
    }
    return {};
  };
  Status typed = type_text(held_, host_, app.pid(), "abcdefgh", move_focus_at_fifth_key);
  ASSERT_FALSE(typed.ok());
  EXPECT_EQ(typed.error(), ErrorCode::target_not_foreground);
  EXPECT_TRUE(app.process().wait_for_line("text: abcd", 5s));
  EXPECT_FALSE(app.process().wait_for_line("text: abcde", 300ms));
  EXPECT_FALSE(other.process().wait_for_line("text:", 300ms)) << "a key reached the other window";
}

TEST_F(Keyboard, KeysForTheHostsSideOrNoTargetAreRefusedBeforeAnything) {
  TargetApp app(*desktop_, 200, 150);
  ASSERT_TRUE(app.ok());
  Status to_host = type_text(held_, host_, host_.pid, "x");
  ASSERT_FALSE(to_host.ok());
  EXPECT_EQ(to_host.error(), ErrorCode::host_denied);
  Status to_nobody = press_key(held_, host_, std::nullopt, "x", {});
  ASSERT_FALSE(to_nobody.ok());
  EXPECT_EQ(to_nobody.error(), ErrorCode::target_not_foreground);
  // The application in front is not the target named: nothing reaches it either.
  Status elsewhere = type_text(held_, host_, app.pid() + 100000, "x");
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_EQ(elsewhere.error(), ErrorCode::target_not_foreground);
  EXPECT_FALSE(app.process().wait_for_line("text:", 300ms));
}

}  // namespace
}  // namespace qf::test::x11
