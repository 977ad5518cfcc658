// Keyboard synthesis against the stand-in: which events a key or a text becomes, that they
// go to the target's process only, that nothing reaches the host or its descendants, the
// 12 ms pacing on the virtual clock, the screen lock and the caller's guard before every pair,
// and where a failure stops the sequence.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/macos/keyboard.h"
#include "standin/desktop.h"
#include "support/desktop_fixture.h"
#include "support/element_desktop.h"

namespace qf {
namespace {

using test::key_events_since;
using Events = std::vector<std::string>;

class Keyboard : public test::DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(test::element_desktop(nlohmann::json::array()));
  }
  Status press(const std::string& key, const std::vector<Modifier>& modifiers = {}) {
    return press_key(held, test::element_host(), test::kNotesPid, key, modifiers);
  }
  Status type(const std::string& text) {
    return type_text(held, test::element_host(), test::kNotesPid, text);
  }
  HeldKeys held;
};

struct KeyCase {
  std::string key;
  std::vector<Modifier> modifiers;
  Events events;
};

TEST_F(Keyboard, KeysBecomeTheirCodesFlagsAndTexts) {
  const std::vector<KeyCase> cases = {
      {"Page_Down", {Modifier::shift}, {"down 121 flags 0x20000", "up 121 flags 0x20000"}},
      {"ENTER", {}, {"down 36", "up 36"}},
      {"return", {}, {"down 36", "up 36"}},
      {"f12", {Modifier::ctrl, Modifier::alt}, {"down 111 flags 0xc0000", "up 111 flags 0xc0000"}},
      {"tab", {Modifier::cmd, Modifier::cmd}, {"down 48 flags 0x100000", "up 48 flags 0x100000"}},
      {"forward_delete", {}, {"down 117", "up 117"}},
      {"q", {}, {"down 12 'q'", "up 12 'q'"}},
      {"Q", {}, {"down 12 'Q'", "up 12 'Q'"}},
      {"a", {Modifier::cmd}, {"down 0 flags 0x100000", "up 0 flags 0x100000"}},
      {"A", {Modifier::shift, Modifier::cmd},
       {"down 0 flags 0x120000", "up 0 flags 0x120000"}},
      {"+", {Modifier::cmd}, {"down 24 flags 0x100000", "up 24 flags 0x100000"}},
      {"`", {}, {"down 50 '`'", "up 50 '`'"}},
      {"é", {}, {"down 0 'é'", "up 0 'é'"}},
      {"😀", {}, {"down 0 '😀'", "up 0 '😀'"}},
  };
  for (const KeyCase& c : cases) {
    const std::size_t first = standin::posted_events().size();
    ASSERT_TRUE(press(c.key, c.modifiers).ok()) << c.key;
    EXPECT_EQ(key_events_since(first), c.events) << c.key;
  }
}

TEST_F(Keyboard, KeysThatCannotBePressedPostNothing) {
  EXPECT_EQ(press("é", {Modifier::cmd}).error(), ErrorCode::action_invalid);
  EXPECT_EQ(press("", {}).error(), ErrorCode::action_invalid);
  EXPECT_TRUE(standin::posted_events().empty());
}

struct TypeCase {
  std::string text;
  Events events;
};

TEST_F(Keyboard, TextGoesOutInRunsOfEightWithTabsAndLineFeedsAsKeys) {
  const std::vector<TypeCase> cases = {
      {"abc\tdef", {"down 0 'abc'", "up 0 'abc'", "down 48", "up 48", "down 0 'def'", "up 0 'def'"}},
      {"abcdefghi", {"down 0 'abcdefgh'", "up 0 'abcdefgh'", "down 0 'i'", "up 0 'i'"}},
      {"abcdefgh", {"down 0 'abcdefgh'", "up 0 'abcdefgh'"}},
      // A character above U+FFFF is one of the eight, sent as a surrogate pair.
      {"a😀cdefghij", {"down 0 'a😀cdefgh'", "up 0 'a😀cdefgh'", "down 0 'ij'", "up 0 'ij'"}},
      {"\n\nx\t", {"down 36", "up 36", "down 36", "up 36", "down 0 'x'", "up 0 'x'", "down 48", "up 48"}},
      {"  é ", {"down 0 '  é '", "up 0 '  é '"}},
  };
  for (const TypeCase& c : cases) {
    const std::size_t first = standin::posted_events().size();
    ASSERT_TRUE(type(c.text).ok()) << c.text;
    EXPECT_EQ(key_events_since(first), c.events) << c.text;
  }
}

// Before every key-down/key-up pair the screen must be unlocked and the caller's guard must
// agree: a desktop that changes while a text goes out stops it at the next run or key, with
// what went out staying out.
TEST_F(Keyboard, TypingStopsAtTheFirstRunThatMayNotGoOut) {
  struct Case {
    const char* what;
    std::size_t after_events;  // the change comes once this many events went out
    bool lock;
    std::optional<ErrorCode> guard_refuses;
    ErrorCode code;
    Events events;
  };
  const Events first_run = {"down 0 'abcdefgh'", "up 0 'abcdefgh'"};
  const Events two_runs = {"down 0 'abcdefgh'", "up 0 'abcdefgh'", "down 0 'ijkl'", "up 0 'ijkl'"};
  Events with_tab = two_runs;
  with_tab.insert(with_tab.end(), {"down 48", "up 48"});
  const std::vector<Case> cases = {
      {"locked before typing", 0, true, std::nullopt, ErrorCode::screen_locked, {}},
      {"locked after the first run", 2, true, std::nullopt, ErrorCode::screen_locked, first_run},
      {"locked and refused at once", 2, true, ErrorCode::foreground_changed,
       ErrorCode::screen_locked, first_run},
      {"refused before the tab", 4, false, ErrorCode::topology_mismatch,
       ErrorCode::topology_mismatch, two_runs},
      {"refused after the tab", 6, false, ErrorCode::host_denied, ErrorCode::host_denied,
       with_tab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin::desktop().session->locked = false;
    const std::size_t first = standin::posted_events().size();
    std::optional<ErrorCode> refusal;
    const auto change = [&] {
      if (c.lock) standin::desktop().session->locked = true;
      refusal = c.guard_refuses;
    };
    standin::set_post_hook([&](const standin::PostedEvent&) {
      if (standin::posted_events().size() - first == c.after_events) change();
    });
    if (c.after_events == 0) change();
    const Status typed = type_text(held, test::element_host(), test::kNotesPid,
                                   "abcdefghijkl\tm",
                                   [&] { return refusal ? Status(*refusal) : Status(); });
    EXPECT_EQ(typed.ok() ? std::optional<ErrorCode>() : typed.error(), c.code);
    EXPECT_EQ(key_events_since(first), c.events);
    standin::set_post_hook(nullptr);
  }
}

TEST_F(Keyboard, NoKeyGoesOutOnALockedScreen) {
  standin::desktop().session->locked = true;
  EXPECT_EQ(press("a").error(), ErrorCode::screen_locked);
  standin::desktop().session.reset();  // no login session: nobody is at the screen
  EXPECT_EQ(press("home").error(), ErrorCode::screen_locked);
  EXPECT_TRUE(standin::posted_events().empty());
}

TEST_F(Keyboard, EveryEventIsFollowedByTwelveMilliseconds) {
  std::vector<uint64_t> posted_at;
  standin::set_post_hook([&](const standin::PostedEvent&) {
    posted_at.push_back(standin::clock_offset_ns());
  });
  const uint64_t start = standin::clock_offset_ns();
  ASSERT_TRUE(type("abcdefghijk\tl").ok());
  ASSERT_EQ(posted_at.size(), 8u);  // two runs, the tab, one more run: four pairs
  for (std::size_t i = 0; i < posted_at.size(); ++i) {
    EXPECT_EQ(posted_at[i] - start, i * kKeyPacingNs) << "event " << i;
  }
  EXPECT_EQ(standin::clock_offset_ns() - start, 8 * kKeyPacingNs);
}

TEST_F(Keyboard, TheHostAndItsDescendantsAreNeverTargets) {
  for (int32_t pid : {500, test::kHostChildPid}) {
    EXPECT_EQ(press_key(held, test::element_host(), pid, "a", {}).error(),
              ErrorCode::host_denied);
    EXPECT_EQ(type_text(held, test::element_host(), pid, "a").error(), ErrorCode::host_denied);
  }
  EXPECT_EQ(press_key(held, test::element_host(), std::nullopt, "a", {}).error(),
            ErrorCode::target_not_foreground);
  EXPECT_EQ(type_text(held, test::element_host(), -5, "a").error(),
            ErrorCode::macos_action_failed);
  EXPECT_TRUE(standin::posted_events().empty());

  // A process that reuses the host's pid but started at another time is not the host.
  const HostIdentity earlier_host{500, 1};
  EXPECT_TRUE(press_key(held, earlier_host, 500, "a", {}).ok());
  EXPECT_EQ(standin::posted_events().size(), 2u);
}

TEST_F(Keyboard, AFailureStopsTheSequenceWhereItHappens) {
  standin::desktop().faults.event_source = true;
  EXPECT_EQ(type("abc").error(), ErrorCode::macos_action_failed);
  EXPECT_TRUE(standin::posted_events().empty());
  standin::desktop().faults.event_source = false;

  // The event fault strikes after the key down: its key up is never posted.
  standin::set_post_hook([](const standin::PostedEvent&) { standin::desktop().faults.event = true; });
  EXPECT_EQ(press("home").error(), ErrorCode::macos_action_failed);
  EXPECT_EQ(key_events_since(), (Events{"down 115"}));
}

// A key whose up could not be made stays held: nothing new goes out while its up still fails,
// the next key lets it up first, and the last try lets up what is still held.
TEST_F(Keyboard, AKeyLeftDownIsLetUpBeforeTheNextKey) {
  standin::set_post_hook([](const standin::PostedEvent&) { standin::desktop().faults.event = true; });
  EXPECT_EQ(type("ab\tc").error(), ErrorCode::macos_action_failed);
  standin::set_post_hook(nullptr);
  EXPECT_EQ(held, (HeldKeys{HeldKey{test::kNotesPid, 0, 0}}));

  EXPECT_EQ(press("home").error(), ErrorCode::macos_action_failed);  // still failing
  EXPECT_EQ(key_events_since(), (Events{"down 0 'ab'"}));

  standin::desktop().faults.event = false;
  ASSERT_TRUE(press("home").ok());
  EXPECT_EQ(key_events_since(), (Events{"down 0 'ab'", "up 0", "down 115", "up 115"}));
  EXPECT_TRUE(held.empty());

  held = {HeldKey{test::kNotesPid, 48, 0}};
  standin::desktop().faults.event = true;
  release_held_keys(held);
  EXPECT_TRUE(held.empty());
  standin::desktop().faults.event = false;
  release_held_keys(held);
  EXPECT_EQ(key_events_since().size(), 4u);  // the last try made nothing and is not repeated
}

}  // namespace
}  // namespace qf
