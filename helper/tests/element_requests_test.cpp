// The element requests through the decoder and dispatcher, after a real snapshot of the
// demo desktop: the order of their checks, the single use of the tree, the argument checks,
// the responses (menu detail and marks, read results), that nothing reaches the host or goes
// out on a locked screen, and the checks again before every typed run and wheel step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "session/session.h"
#include "standin/desktop.h"
#include "support/desktop_fixture.h"
#include "support/element_desktop.h"

namespace qf {
namespace {

using nlohmann::json;
using test::code_of;

// The first node of the tree for which `match` holds, depth first.
const json* find_node(const json& node, const std::function<bool(const json&)>& match) {
  if (match(node)) return &node;
  // A non-matching node without children ends its branch; children are searched in order, so the
  // match is the first in pre-order.
  if (!node.contains("children")) return nullptr;
  for (const json& child : node["children"]) {
    if (const json* found = find_node(child, match)) return found;
  }
  return nullptr;
}

// Each test starts on the demo desktop with the session open and a snapshot taken, so token_ and
// tree_ name a tree not yet used up.
class ElementRequests : public test::DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    load_desktop(standin::demo_desktop_json());
    open_session();
    snapshot();
  }

  // Takes a snapshot; its token and tree become the current ones.
  void snapshot() {
    const json response = call("a11y_snapshot");
    ASSERT_EQ(code_of(response), "ok") << response.dump();
    token_ = response["result"]["tree_token"];
    tree_ = response["result"]["tree"];
  }
  // Returns the ref of the first node whose key holds value as a string. With no such node the
  // test fails and 9999 is returned; no node has that ref, and requests answer it as
  // a11y_element_stale.
  uint32_t ref_of(const std::string& key, const std::string& value) {
    const json* node = find_node(tree_["root"], [&](const json& n) { return n.value(key, "") == value; });
    EXPECT_NE(node, nullptr) << key << " " << value;
    return node == nullptr ? 9999 : (*node)["ref"].get<uint32_t>();
  }
  // Every element request names the tree it acts on by the current snapshot's token.
  json with_token(json members) {
    members["tree_token"] = token_;
    return members;
  }
  json act(uint32_t ref, json action) {
    return call("a11y_act", with_token({{"node_ref", ref}, {"action", std::move(action)}}));
  }
  // Extra members such as max_bytes are sent along with the node.
  json read(uint32_t ref, json extra = json::object()) {
    extra["node_ref"] = ref;
    return call("a11y_read", with_token(std::move(extra)));
  }
  json key(const std::string& key, json modifiers = json::array()) {
    return call("a11y_key", with_token({{"key", key}, {"modifiers", std::move(modifiers)}}));
  }
  json type(const std::string& text) { return call("a11y_type", with_token({{"text", text}})); }
  json menu(json path) { return call("a11y_menu", with_token({{"path", std::move(path)}})); }

  std::string token_;
  json tree_;
};

// Reads leave the tree in place and give the same answer twice; a committed press uses it up,
// after which both an action and a read find no tree.
TEST_F(ElementRequests, ReadsKeepTheTreeAndOneActionUsesItUp) {
  const uint32_t table = ref_of("role", "AXTable");
  const json first = read(table);
  EXPECT_EQ(first["result"],
            (json{{"node_ref", table}, {"nodes_visited", 13}, {"role", "AXTable"},
                  {"text", "Shopping list | Today\nIdeas | Yesterday"}, {"truncated", false}}))
      << first.dump();
  EXPECT_EQ(read(table)["result"], first["result"]);

  EXPECT_EQ(act(ref_of("title", "Save"), {{"kind", "press"}})["result"], json({{"committed", true}}));
  EXPECT_EQ(code_of(act(ref_of("title", "Save"), {{"kind", "press"}})), "a11y_tree_missing");
  EXPECT_EQ(code_of(read(table)), "a11y_tree_missing");
}

TEST_F(ElementRequests, EveryUseOfTheTreeUsesItUpEvenWhenRefused) {
  const std::vector<std::function<json()>> uses = {
      [&] { return act(ref_of("title", "Save"), {{"kind", "press"}}); },
      [&] { return key("a"); },
      [&] { return type("a"); },
      [&] { return menu({"File", "New Note"}); },
  };
  // Each use is sent first with a wrong token and then with the right one. The mismatch alone uses
  // the tree up, so the right token then finds it missing, and a fresh snapshot is taken for the
  // next use.
  for (const auto& use : uses) {
    const std::string right = token_;
    // Only the token's last character changes, swapped between '0' and '1', so the token differs
    // from the right one in exactly one place.
    token_[token_.size() - 1] = token_.back() == '0' ? '1' : '0';
    EXPECT_EQ(code_of(use()), "a11y_tree_mismatch");
    token_ = right;
    EXPECT_EQ(code_of(use()), "a11y_tree_missing");
    snapshot();
  }
  // Every use was refused, so no event went out.
  EXPECT_TRUE(standin::posted_events().empty());
}

// An unknown node in a read leaves the tree in place; in an action it is also stale, but it uses
// the tree up.
TEST_F(ElementRequests, AnUnknownNodeIsStale) {
  EXPECT_EQ(code_of(read(9999)), "a11y_element_stale");
  EXPECT_EQ(code_of(read(ref_of("title", "Save"))), "ok");  // the tree is still there
  EXPECT_EQ(code_of(act(9999, {{"kind", "press"}})), "a11y_element_stale");
  EXPECT_EQ(code_of(read(ref_of("title", "Save"))), "a11y_tree_missing");
}

struct ArgumentCase {
  json value;
  std::string code;
};

// Named keys must match a known name, so "PAGE_UP" passes and "pagedown" does not. A single
// character must be visible, so a space, a no-break space, a C1 control, DEL and an ideographic
// space are refused, as are the empty string and two characters.
TEST_F(ElementRequests, KeysMustBeNamedKeysOrOneVisibleCharacter) {
  const std::vector<ArgumentCase> cases = {
      {"PAGE_UP", "ok"}, {"F12", "ok"}, {"é", "ok"}, {"Forward_Delete", "ok"}, {"!", "ok"},
      {"pagedown", "action_invalid"}, {"ab", "action_invalid"}, {" ", "action_invalid"},
      {"\u00a0", "action_invalid"}, {"\u0085", "action_invalid"}, {"\u007f", "action_invalid"},
      {"", "action_invalid"}, {"\u3000", "action_invalid"},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(code_of(key(c.value)), c.code) << c.value.dump();
    // A fresh snapshot for each case, since a use of the tree, refused or not, can use it up.
    snapshot();
  }
}

TEST_F(ElementRequests, TextsMustBeShortAndFreeOfControlCharacters) {
  // Up to 4096 characters are accepted, with tab and newline allowed; 4097 characters, the empty
  // text, carriage return, C1, DEL and NUL are refused. The NUL case is built with an explicit
  // length of 4 so the NUL byte stays in the string.
  const std::vector<ArgumentCase> cases = {
      {std::string(4096, 'x'), "ok"}, {"tab\tand\nline", "ok"},
      {std::string(4097, 'x'), "action_invalid"}, {"", "action_invalid"},
      {"carriage\rreturn", "action_invalid"}, {"c1 \u0085", "action_invalid"},
      {"del \u007f", "action_invalid"}, {std::string("nul\0", 4), "action_invalid"},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(code_of(type(c.value)), c.code) << c.value.dump().substr(0, 40);
    snapshot();
  }
}

TEST_F(ElementRequests, MenuPathsAreOneToSixTitles) {
  // A path must be 1 to 6 titles, each non-empty, not only whitespace, at most 256 characters and
  // without a tab. The last two cases pass these checks and reach the menu, which has no such
  // items.
  const std::vector<ArgumentCase> cases = {
      {json::array({"a", "b", "c", "d", "e", "f", "g"}), "action_invalid"},
      {json::array(), "action_invalid"},
      {json::array({"File", "  "}), "action_invalid"},
      {json::array({"File", "\u2003"}), "action_invalid"},
      {json::array({"File", std::string(257, 'x')}), "action_invalid"},
      {json::array({"File", "New\tNote"}), "action_invalid"},
      {json::array({"File", std::string(256, 'x')}), "a11y_menu_item_missing"},
      {json::array({"a", "b", "c", "d", "e", "f"}), "a11y_menu_item_missing"},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(code_of(menu(c.value)), c.code) << c.value.dump().substr(0, 40);
    snapshot();
  }
}

TEST_F(ElementRequests, MenuAnswersCarryTheMarksOrTheMissDetail) {
  json response = menu({"Format", "Bold"});
  // Bold reports its mark before and after. The lower-case "file" and "save" still commit, so
  // titles are matched regardless of case.
  EXPECT_EQ(response["result"], (json{{"checked_after", true}, {"checked_before", false}, {"committed", true}}));
  snapshot();
  response = menu({"file", "save"});
  EXPECT_EQ(response["result"], json({{"committed", true}}));
  snapshot();
  // The detail sits in the error object, after the code.
  EXPECT_EQ(send_text(json{{"op", "a11y_menu"}, {"id", 77}, {"tree_token", token_},
                           {"path", {"File", "Open"}}}.dump()),
            R"({"error":{"code":"a11y_menu_item_missing","menu":{"depth":1,"siblings":["New Note","Save…"]}},"id":77,"ok":false})");
  // The miss used the tree up, so a new snapshot comes before the next menu.
  snapshot();
  EXPECT_EQ(code_of(menu({"Edit", "Undo"})), "a11y_action_failed");
}

TEST_F(ElementRequests, ArgumentsAreCheckedBeforeTheOpenState) {
  // A tree kept from before the session ended its open state.
  TreeRecord tree = *session().tree;
  // Ends the open state while the session keeps its tree.
  session().open.reset();
  const std::vector<std::pair<json, std::string>> cases = {
      {json{{"op", "a11y_key"}, {"key", "ab"}}, "action_invalid"},
      {json{{"op", "a11y_key"}, {"key", "a"}}, "invalid_state"},
      {json{{"op", "a11y_type"}, {"text", ""}}, "action_invalid"},
      {json{{"op", "a11y_menu"}, {"path", json::array()}}, "action_invalid"},
      {json{{"op", "a11y_menu"}, {"path", {"File"}}}, "invalid_state"},
      {json{{"op", "a11y_act"}, {"node_ref", 1}, {"action", {{"kind", "scroll"}, {"delta_x", 0}, {"delta_y", 0}}}}, "invalid_state"},
      {json{{"op", "a11y_read"}, {"node_ref", 1}}, "invalid_state"},
  };
  uint64_t id = 100;
  // Each case is copied out so its id and token can be added, and the tree is restored before each
  // request so every request finds one.
  for (auto [request, code] : cases) {
    session().tree = tree;
    request["id"] = ++id;
    request["tree_token"] = token_;
    // A bad key, an empty text or an empty path is action_invalid even without an open state; a
    // valid argument meets the missing open state as invalid_state.
    EXPECT_EQ(code_of(send_request(request)), code) << request.dump();
  }
}

TEST_F(ElementRequests, ScrollActionIsCheckedBeforeTheNode) {
  // Node 9999 would be stale, yet an out-of-range delta and a set_value text with a carriage
  // return are refused as action_invalid: the action is checked before the node.
  EXPECT_EQ(code_of(act(9999, {{"kind", "scroll"}, {"delta_x", 11}, {"delta_y", 0}})), "action_invalid");
  snapshot();
  EXPECT_EQ(code_of(act(9999, {{"kind", "set_value"}, {"value", "a\rb"}})), "action_invalid");
}

TEST_F(ElementRequests, TypingAndScrollingReachTheSnapshottedApplication) {
  // "Milk\n" goes out as one down and up for the run "Milk", then the newline as its own down and
  // up pair.
  EXPECT_EQ(code_of(type("Milk\n")), "ok");
  EXPECT_EQ(test::key_events_since(),
            (std::vector<std::string>{"down 0 'Milk'", "up 0 'Milk'", "down 36", "up 36"}));
  snapshot();
  // Cleared so the scroll's events are numbered from 1.
  standin::clear_posted_events();
  const uint32_t table = ref_of("role", "AXTable");
  // delta_y -2 gives two wheel steps, each (1, 0): one unit per step, with the sign reversed.
  EXPECT_EQ(code_of(act(table, {{"kind", "scroll"}, {"delta_x", 0}, {"delta_y", -2}})), "ok");
  // The pointer goes to the table's centre first: wheel events reach the window under it.
  const json wheel = {{"seq", 2}, {"type", 22}, {"to", "hid"}, {"x", 500.0}, {"y", 430.0},
                      {"flags", 0}, {"wheel", {1, 0}}, {"window", 41}};
  json second_wheel = wheel;
  second_wheel["seq"] = 3;
  EXPECT_EQ(DesktopFixture::events(),
            json::array({{{"seq", 1}, {"type", 5}, {"to", "hid"}, {"x", 500.0}, {"y", 430.0},
                          {"button", 0}, {"flags", 0}},
                         wheel, second_wheel}));
}

TEST_F(ElementRequests, AHeldButtonComesUpBeforeAScrollMovesThePointer) {
  // The open state holds the left button, with the pointer at (300, 200).
  session().open->held_buttons = {{MouseButton::left}};
  standin::desktop().pointer = {300, 200};
  EXPECT_EQ(code_of(act(ref_of("role", "AXTable"), {{"kind", "scroll"}, {"delta_x", 0}, {"delta_y", 1}})),
            "ok");
  const json events = DesktopFixture::events();
  ASSERT_EQ(events.size(), 3u);
  // The first event is at (300, 200), where the pointer still was. It comes before the move to the
  // table's centre and the single wheel step for delta_y 1, and afterwards the held list is empty.
  EXPECT_EQ(events[0], json::parse(R"({"seq":1,"type":2,"to":"hid","x":300.0,"y":200.0,"button":0,"flags":0})"));
  EXPECT_EQ(events[1]["type"], 5);
  EXPECT_EQ(events[2]["type"], 22);
  EXPECT_TRUE(session().open->held_buttons.empty());
}

// A key whose up could not be made is let up before the next event of any request, and at
// the latest when the open state ends.
TEST_F(ElementRequests, AKeyLeftDownComesUpFirstOrAtClose) {
  // Each pass types a run whose up cannot be made, then either scrolls or closes: first a scroll,
  // then close.
  for (const bool by_close : {false, true}) {
    SCOPED_TRACE(by_close ? "close" : "a scroll");
    if (!session().open) open_session();
    snapshot();
    standin::clear_posted_events();
    // The fault is set once the first event is posted, so the run's down goes out and its up
    // fails, leaving the key in held_keys.
    standin::set_post_hook(
        [](const standin::PostedEvent&) { standin::desktop().faults.event = true; });
    EXPECT_EQ(code_of(type("Milk")), "macos_action_failed");
    standin::set_post_hook(nullptr);
    standin::desktop().faults.event = false;
    EXPECT_EQ(session().held_keys.size(), 1u);
    if (by_close) {
      EXPECT_EQ(code_of(call("close")), "ok");
    } else {
      snapshot();
      const uint32_t table = ref_of("role", "AXTable");
      EXPECT_EQ(code_of(act(table, {{"kind", "scroll"}, {"delta_x", 0}, {"delta_y", 1}})), "ok");
    }
    // The run's down comes first, then an up for key 0 with no text, before anything from the
    // scroll or the close.
    const std::vector<std::string> posted = test::key_events_since();
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(posted.begin(), posted.begin() + 2),
              (std::vector<std::string>{"down 0 'Milk'", "up 0"}));
    EXPECT_TRUE(session().held_keys.empty());
  }
}

TEST_F(ElementRequests, NothingIsPostedOrPerformedOnALockedScreen) {
  int performed = 0;
  standin::set_action_hook([&performed](const standin::ElementPtr&, const std::string&) { ++performed; });
  const std::vector<std::function<json()>> uses = {
      [&] { return key("a"); },
      [&] { return type("abc"); },
      [&] { return act(ref_of("title", "Save"), {{"kind", "press"}}); },
      [&] { return act(ref_of("title", "Title"), {{"kind", "set_value"}, {"value", "x"}}); },
      [&] { return act(ref_of("role", "AXTable"), {{"kind", "scroll"}, {"delta_x", 1}, {"delta_y", 0}}); },
      [&] { return menu({"Format", "Bold"}); },
  };
  for (const auto& use : uses) {
    // Locked only for this use; afterwards the screen is unlocked and a fresh snapshot taken,
    // since the refusal used the tree up.
    standin::desktop().session->locked = true;
    EXPECT_EQ(code_of(use()), "screen_locked");
    standin::desktop().session->locked = false;
    snapshot();
  }
  EXPECT_EQ(performed, 0);
  EXPECT_TRUE(standin::posted_events().empty());
}

// A long text or scroll is checked again before every typed run and every wheel step: the
// snapshotted window still the foreground and not the host's, the displays unchanged, the
// screen unlocked, no stop signal. The first failure ends it; what went out stays out.
TEST_F(ElementRequests, ADesktopChangingPartWayStopsTypingAndScrolling) {
  // Given to the session as its stop signal; one case sets it part-way.
  std::atomic<bool> stop{false};
  session().stop = &stop;
  // Moves window 40, the host's, to second place in the window list; the first entry stays first
  // and the rest keep their order.
  const auto host_to_front = [] {
    auto& windows = standin::desktop().windows;
    const auto host = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.number == 40; });
    std::rotate(windows.begin() + 1, host, host + 1);
  };
  struct Case {
    const char* what;
    bool scrolls;              // else types four runs
    std::size_t after_events;  // the change comes once this many events went out
    std::function<void()> change;
    std::string code;
    std::size_t posted;
  };
  // code is the check that refuses the next run or step, and posted counts what went out before
  // it; a stop signal ends with macos_action_failed. A scroll of delta_y 5 is a move and five
  // wheel steps, so a change after the first event stops it before any wheel step.
  const std::vector<Case> cases = {
      {"the host's window comes to the front", false, 2, host_to_front, "foreground_changed", 2},
      {"the screen locks", false, 4, [] { standin::desktop().session->locked = true; }, "screen_locked", 4},
      {"a display is added", false, 2,
       [] { standin::desktop().displays.push_back({2, 1440, 0, 1920, 1080}); }, "topology_mismatch", 2},
      {"a stop signal", false, 6, [&stop] { stop = true; }, "macos_action_failed", 6},
      {"the screen locks between wheel steps", true, 2,
       [] { standin::desktop().session->locked = true; }, "screen_locked", 2},
      {"the host's window comes to the front as the pointer moves", true, 1, host_to_front,
       "foreground_changed", 1},
      {"a stop signal between wheel steps", true, 3, [&stop] { stop = true; }, "macos_action_failed", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The desktop is reloaded and the flag cleared for each case, since each change stays made.
    load_desktop(standin::demo_desktop_json());
    standin::clear_posted_events();
    stop = false;
    snapshot();
    standin::set_post_hook([&](const standin::PostedEvent&) {
      if (standin::posted_events().size() == c.after_events) c.change();
    });
    const json response = c.scrolls ? act(ref_of("role", "AXTable"),
                                          {{"kind", "scroll"}, {"delta_x", 0}, {"delta_y", 5}})
                                    : type(std::string(32, 'x'));
    EXPECT_EQ(code_of(response), c.code);
    EXPECT_EQ(standin::posted_events().size(), c.posted);
    standin::set_post_hook(nullptr);
  }
}

TEST_F(ElementRequests, TheDesktopMustStillShowTheSnapshottedWindow) {
  // Mail's window comes to the front after the snapshot.
  auto& windows = standin::desktop().windows;
  const auto mail = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.number == 51; });
  // Window 51 goes to second place in the list, as the host's window does in the tests above.
  std::rotate(windows.begin() + 1, mail, mail + 1);
  // The refused read keeps the tree, so the key is checked as well and refused the same way. The
  // refused key uses the tree up, so the last read finds none.
  EXPECT_EQ(code_of(read(ref_of("title", "Save"))), "foreground_changed");
  EXPECT_EQ(code_of(key("a")), "foreground_changed");
  EXPECT_EQ(code_of(read(ref_of("title", "Save"))), "a11y_tree_missing");
  EXPECT_TRUE(standin::posted_events().empty());
}

TEST_F(ElementRequests, ReadsRefuseWhileTheScreenIsLocked) {
  standin::desktop().session->locked = true;
  // A read refused while locked leaves the tree, so the same read succeeds once the screen is
  // unlocked.
  EXPECT_EQ(code_of(read(ref_of("title", "Save"))), "screen_locked");
  standin::desktop().session->locked = false;
  EXPECT_EQ(code_of(read(ref_of("title", "Save"))), "ok");
}

TEST_F(ElementRequests, TheReadBudgetDefaultsTo16KiBAndStopsAt64KiB) {
  json buttons = json::array();
  // 40 buttons, each titled with a digit and 999 x's, so every title is 1000 bytes.
  for (int i = 0; i < 40; ++i) {
    buttons.push_back({{"role", "AXButton"}, {"title", std::to_string(i % 10) + std::string(999, 'x')},
                       {"actions", {"AXPress"}}});
  }
  load_desktop(test::element_desktop(buttons));
  snapshot();
  const uint32_t window = tree_["root"]["ref"];
  // A missing, zero or null max_bytes gives the default, 16 lines here, and 2002 gives 2 lines.
  // 1000000 is held to the 64 KiB cap, under which all 40 titles, 40000 bytes of them, fit.
  const std::vector<std::pair<json, std::size_t>> cases = {
      {json::object(), 16}, {json{{"max_bytes", 0}}, 16}, {json{{"max_bytes", nullptr}}, 16},
      {json{{"max_bytes", 2002}}, 2}, {json{{"max_bytes", 1000000}}, 40},
  };
  for (const auto& [extra, lines] : cases) {
    const json response = read(window, extra);
    ASSERT_EQ(code_of(response), "ok") << extra.dump();
    const std::string text = response["result"]["text"];
    // Lines are counted as newlines plus one; truncated must be true exactly when fewer than all
    // 40 lines came back.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, static_cast<long>(lines)) << extra.dump();
    EXPECT_EQ(response["result"]["truncated"], lines != 40) << extra.dump();
  }
}

TEST_F(ElementRequests, NothingReachesTheHost) {
  // A tree whose window is the host's, as if the host's window had been in front.
  TreeRecord tree = *session().tree;
  // The tree is made to target window 40 of pid 500, which is also recorded as the foreground, and
  // the host's window moves to second place so the desktop agrees.
  tree.target = WindowKey{500, 40};
  tree.recorded_state.foreground = tree.target;
  auto& windows = standin::desktop().windows;
  const auto host = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.number == 40; });
  std::rotate(windows.begin() + 1, host, host + 1);
  const std::vector<json> requests = {
      {{"op", "a11y_key"}, {"key", "a"}},
      {{"op", "a11y_type"}, {"text", "secret"}},
      {{"op", "a11y_menu"}, {"path", {"File", "Quit"}}},
      {{"op", "a11y_act"}, {"node_ref", 0}, {"action", {{"kind", "scroll"}, {"delta_x", 0}, {"delta_y", 1}}}},
      {{"op", "a11y_read"}, {"node_ref", 0}},
  };
  uint64_t id = 200;
  for (json request : requests) {
    // The altered tree is restored before every request, since each request can use it up.
    session().tree = tree;
    request["id"] = ++id;
    request["tree_token"] = token_;
    // Every kind of request, the read included, is denied, and nothing is posted.
    EXPECT_EQ(code_of(send_request(request)), "host_denied") << request.dump();
  }
  EXPECT_TRUE(standin::posted_events().empty());
}

}  // namespace
}  // namespace qf
