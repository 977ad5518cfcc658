// The pure checks behind frame binding, pointer mapping, element actions, window queries and
// the choice of a window to raise by process and title.
#include "protocol/geometry.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qf {

// Lets gtest print a failed ErrorCode as its wire string instead of a number; it is declared in
// namespace qf so that argument-dependent lookup finds it.
void PrintTo(ErrorCode code, std::ostream* os) { *os << wire_string(code); }

namespace {

// The refusal of a check, or none when it passed.
std::optional<ErrorCode> code_of(const Status& status) {
  // A passed Status becomes nullopt, so a single EXPECT_EQ against an optional code covers both
  // outcomes.
  if (status.ok()) return std::nullopt;
  return status.error();
}

// Two displays side by side: 1440 x 900 at the origin and 2560 x 1440 to its right.
DesktopState two_displays() {
  DesktopState state;
  // The second monitor starts at x 1440. The root width of 4000 is 1440 + 2560, and the root
  // height of 1440 is that of the taller display.
  state.monitors = {{0, 0, 1440, 900}, {1440, 0, 2560, 1440}};
  state.root_width = 4000;
  state.root_height = 1440;
  // A foreground window is set because a binding without one is refused (see the "no foreground"
  // case).
  state.foreground = WindowKey{501, 77};
  return state;
}

FrameBinding good_binding() {
  FrameBinding binding;
  binding.binding_id = "frame-1_A";
  binding.desktop_state = two_displays();
  // The image is exactly twice the 1440 x 900 display in each axis, so it has the same proportions
  // and passes the aspect check.
  binding.image = {2880, 1800};
  binding.display = {0, 0, 1440, 900};
  binding.topology_generation = 0;
  return binding;
}

struct BindingCase {
  const char* name;
  void (*change)(FrameBinding&);
  std::optional<ErrorCode> expected;  // none: valid
};

// Each case changes one or two fields of the valid binding. Where two checks would fail, the
// expected code shows which check runs first.
TEST(ValidateBinding, ChecksInOrder) {
  const std::vector<BindingCase> cases = {
      {"valid", [](FrameBinding&) {}, std::nullopt},
      {"128 letters", [](FrameBinding& b) { b.binding_id = std::string(128, 'x'); }, std::nullopt},
      {"129 bytes", [](FrameBinding& b) { b.binding_id = std::string(129, 'x'); },
       ErrorCode::binding_invalid},
      {"empty id", [](FrameBinding& b) { b.binding_id.clear(); }, ErrorCode::binding_invalid},
      {"dot", [](FrameBinding& b) { b.binding_id = "a.b"; }, ErrorCode::binding_invalid},
      {"space", [](FrameBinding& b) { b.binding_id = "a b"; }, ErrorCode::binding_invalid},
      {"non-ASCII letter", [](FrameBinding& b) { b.binding_id = "caf\xC3\xA9"; },
       ErrorCode::binding_invalid},
      {"generation 2^32-1", [](FrameBinding& b) { b.topology_generation = 4294967295u; },
       std::nullopt},
      {"generation 2^32", [](FrameBinding& b) { b.topology_generation = 4294967296u; },
       ErrorCode::binding_invalid},
      {"image width 0", [](FrameBinding& b) { b.image = {0, 1800}; }, ErrorCode::binding_invalid},
      {"image height 0", [](FrameBinding& b) { b.image = {2880, 0}; }, ErrorCode::binding_invalid},
      // 65536 x 100 of a 65535 x 100 display would pass the aspect check and then fail as
      // no display: the size check refuses it first.
      {"image 65536 wide",
       [](FrameBinding& b) {
         b.image = {65536, 100};
         b.display = {0, 0, 65535, 100};
       },
       ErrorCode::binding_invalid},
      {"image 65535 wide passes the size check",
       [](FrameBinding& b) {
         // 65535 passes the size limit, and 65535 x 100 has the display's own proportions, but
         // that display is neither of the two monitors, so the display check refuses it.
         b.image = {65535, 100};
         b.display = {0, 0, 65535, 100};
       },
       ErrorCode::display_invalid},
      {"no foreground", [](FrameBinding& b) { b.desktop_state.foreground.reset(); },
       ErrorCode::binding_invalid},
      {"1920x1080 of 1440x900", [](FrameBinding& b) { b.image = {1920, 1080}; },
       ErrorCode::binding_invalid},
      {"1440x901 of 1440x900 (difference equals the bound)",
       [](FrameBinding& b) { b.image = {1440, 901}; }, std::nullopt},
      {"1440x902 of 1440x900", [](FrameBinding& b) { b.image = {1440, 902}; },
       ErrorCode::binding_invalid},
      // Products beyond 32 bits; the aspect passes, the display does not exist.
      {"huge display",
       [](FrameBinding& b) {
         b.image = {65535, 65535};
         b.display = {0, 0, 4294967295u, 4294967295u};
       },
       ErrorCode::display_invalid},
      {"bad id before bad display",
       [](FrameBinding& b) {
         b.binding_id = "";
         b.display = {-1, 0, 0, 0};
       },
       ErrorCode::binding_invalid},
      {"display not a monitor", [](FrameBinding& b) { b.display = {0, 0, 720, 450}; b.image = {720, 450}; },
       ErrorCode::display_invalid},
      {"second display",
       [](FrameBinding& b) {
         b.display = {1440, 0, 2560, 1440};
         b.image = {2560, 1440};
       },
       std::nullopt},
  };
  for (const BindingCase& c : cases) {
    // Names the case in any failure message, since the lambdas themselves cannot be printed.
    SCOPED_TRACE(c.name);
    FrameBinding binding = good_binding();
    c.change(binding);
    EXPECT_EQ(code_of(validate_binding(binding)), c.expected);
  }
}

TEST(ValidateDisplay, OnlyAWholeDisplayInsideTheDesktop) {
  const DesktopState state = two_displays();
  struct Case {
    DisplayGeometry display;
    bool ok;
  };
  // Only a rectangle equal to one of the monitors passes. Half of the first monitor lies inside
  // the desktop and still fails, and so does one pixel more height than the desktop has.
  const std::vector<Case> cases = {
      {{0, 0, 1440, 900}, true},
      {{1440, 0, 2560, 1440}, true},
      {{0, 0, 720, 900}, false},       // inside, but half a display
      {{1440, 0, 2560, 1441}, false},  // beyond the desktop's height
      {{-1, 0, 1440, 900}, false},
      {{0, -1, 1440, 900}, false},
      {{0, 0, 0, 900}, false},
      {{0, 0, 1440, 0}, false},
      {{2147483647, 0, 4294967295u, 1}, false},  // x + width needs 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_of(validate_display(c.display, state)),
              c.ok ? std::nullopt : std::optional(ErrorCode::display_invalid))
        << c.display.x << "," << c.display.y << " " << c.display.width << "x"
        << c.display.height;
  }
  DesktopState empty = state;
  // With no monitors, no display can match, not even the rectangle that passed above.
  empty.monitors.clear();
  EXPECT_EQ(code_of(validate_display({0, 0, 1440, 900}, empty)), ErrorCode::display_invalid);
}

TEST(CompareDesktopState, TopologyBeforeForeground) {
  struct Case {
    const char* name;
    void (*change)(DesktopState&);
    std::optional<ErrorCode> expected;
  };
  // Any difference in root size, generation or monitors gives topology_mismatch, even when the
  // foreground changed as well; only an equal topology reaches the foreground comparison. An
  // absent generation and generation 0 count as different.
  const std::vector<Case> cases = {
      {"same", [](DesktopState&) {}, std::nullopt},
      {"root width", [](DesktopState& s) { s.root_width = 3999; }, ErrorCode::topology_mismatch},
      {"root height", [](DesktopState& s) { s.root_height = 1; }, ErrorCode::topology_mismatch},
      {"generation present", [](DesktopState& s) { s.generation = 0; },
       ErrorCode::topology_mismatch},
      {"monitor moved", [](DesktopState& s) { s.monitors[1].y = 1; },
       ErrorCode::topology_mismatch},
      {"monitor removed", [](DesktopState& s) { s.monitors.pop_back(); },
       ErrorCode::topology_mismatch},
      {"monitor and foreground changed",
       [](DesktopState& s) {
         s.monitors[0].width = 1;
         s.foreground.reset();
       },
       ErrorCode::topology_mismatch},
      {"no foreground", [](DesktopState& s) { s.foreground.reset(); },
       ErrorCode::foreground_changed},
      {"other window", [](DesktopState& s) { s.foreground->window = 78; },
       ErrorCode::foreground_changed},
      {"other pid", [](DesktopState& s) { s.foreground->pid = 502; },
       ErrorCode::foreground_changed},
      {"pid missing", [](DesktopState& s) { s.foreground->pid.reset(); },
       ErrorCode::foreground_changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopState fresh = two_displays();
    c.change(fresh);
    EXPECT_EQ(code_of(compare_desktop_state(two_displays(), fresh)), c.expected);
  }
  // Both without a foreground window agree; an origin is not part of a desktop state.
  DesktopTopology a{{{0, 0, 1440, 900}}, {}, 1440, 900, 0, 0};
  DesktopTopology b{{{0, 0, 1440, 900}}, {}, 1440, 900, -1440, 200};
  EXPECT_TRUE(compare_desktop_state(desktop_state_of(a, {}), desktop_state_of(b, {})).ok());
}

TEST(MapToScreen, MapsFractionsToDisplayPixels) {
  struct Case {
    DisplayGeometry display;
    double u, v;
    int16_t x, y;
  };
  // u and v scale over width - 1 and height - 1, then the display origin is added. For the first
  // case, 0.5 × 2559 = 1279.5, rounded to 1280, and 1440 + 1280 = 2720. u = 1 lands on the last
  // pixel, 1439 of 1440. Results must fit int16, as 32000 + 767 = 32767 does.
  const std::vector<Case> cases = {
      {{1440, 0, 2560, 1440}, 0.5, 0.25, 2720, 360},  // 1279.5 -> 1280, 359.75 -> 360
      {{100, 200, 1, 1}, 1, 1, 100, 200},             // width - 1 = 0
      {{0, 0, 4, 4}, 0.5, 0.1, 2, 0},                 // 1.5 rounds away from zero, 0.3 down
      {{0, 0, 1440, 900}, 0, 0, 0, 0},
      {{0, 0, 1440, 900}, 1, 1, 1439, 899},
      {{0, 0, 1440, 900}, -0.0, -0.0, 0, 0},
      {{-32768, -32768, 2, 2}, 0, 0, -32768, -32768},
      {{32000, 0, 768, 10}, 1, 0, 32767, 0},
  };
  for (const Case& c : cases) {
    Result<ScreenPoint> point = map_to_screen(c.display, c.u, c.v);
    ASSERT_TRUE(point.ok()) << c.u << "," << c.v;
    EXPECT_EQ(*point, (ScreenPoint{c.x, c.y})) << c.u << "," << c.v;
  }
}

TEST(MapToScreen, RefusesPointsOutsideTheImageOrTheDesktop) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    DisplayGeometry display;
    double u, v;
  };
  // Besides NaN, infinities and fractions outside 0..1, the results leave the int16 range: 32000 +
  // 0.999 × 1999 is about 33997, 32767 + 1 is 32768, and an origin of -32769 is already below
  // -32768.
  const std::vector<Case> cases = {
      {{0, 0, 100, 100}, 1.0000001, 0},  {{0, 0, 100, 100}, -0.0000001, 0},
      {{0, 0, 100, 100}, 0, 1.0000001},  {{0, 0, 100, 100}, nan, 0},
      {{0, 0, 100, 100}, 0, nan},        {{0, 0, 100, 100}, inf, 0},
      {{0, 0, 100, 100}, 0, -inf},       {{32000, 0, 2000, 10}, 0.999, 0},
      {{0, 32767, 10, 2}, 0, 1},         {{-32769, 0, 10, 10}, 0, 0},
      {{0, 0, 4294967295u, 10}, 1, 0},
  };
  for (const Case& c : cases) {
    Result<ScreenPoint> point = map_to_screen(c.display, c.u, c.v);
    ASSERT_FALSE(point.ok()) << c.u << "," << c.v;
    EXPECT_EQ(point.error(), ErrorCode::coordinate_invalid);
  }
}

TEST(ValidateElementAction, ScrollStepsAndSetValueText) {
  struct Case {
    A11yAction action;
    bool ok;
  };
  // Each scroll step must lie within -10..10, and at least one step must be nonzero. SetValue text
  // allows tab, newline and DEL, but refuses CR, NUL and other low control bytes. Its length is
  // capped at 4096 bytes, and empty text passes. Actions without parameters always pass.
  const std::vector<Case> cases = {
      {a11y::Scroll{0, 0}, false},
      {a11y::Scroll{11, 0}, false},
      {a11y::Scroll{0, -11}, false},
      {a11y::Scroll{-32768, 1}, false},
      {a11y::Scroll{-10, 10}, true},
      {a11y::Scroll{0, 1}, true},
      {a11y::SetValue{"a\tb\nc \x7F \xE2\x80\xA6"}, true},
      {a11y::SetValue{"a\rb"}, false},
      {a11y::SetValue{std::string("a\0b", 3)}, false},
      {a11y::SetValue{"\x1F"}, false},
      {a11y::SetValue{std::string(4096, 'x')}, true},
      {a11y::SetValue{std::string(4097, 'x')}, false},
      {a11y::SetValue{""}, true},
      {a11y::Press{}, true},
      {a11y::Focus{}, true},
      {a11y::Increment{}, true},
      {a11y::Decrement{}, true},
      {a11y::ShowMenu{}, true},
      {a11y::ScrollToVisible{}, true},
  };
  // Cases are reported by index because an A11yAction variant has no printer.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(code_of(validate_element_action(cases[i].action)),
              cases[i].ok ? std::nullopt : std::optional(ErrorCode::action_invalid))
        << "case " << i;
  }
  // validate_scroll_steps applies the same step rule directly: ±10 passes, and both zero is
  // refused.
  EXPECT_EQ(code_of(validate_scroll_steps(10, -10)), std::nullopt);
  EXPECT_EQ(code_of(validate_scroll_steps(0, 0)), ErrorCode::action_invalid);
}

TEST(ValidateWindowQuery, TitleAndPidRules) {
  struct Case {
    std::optional<uint32_t> pid;
    std::optional<std::string> title;
    bool ok;
  };
  // Without a pid, a title is required and must have at least two characters after trimming; with
  // a pid, one character or a blank title is enough. Pid 0 is refused. The 256-character cap is
  // counted after trimming, so 256 x's between spaces pass. Control characters inside a title are
  // refused, DEL included.
  const std::vector<Case> cases = {
      {{}, {}, false},
      {{}, " a ", false},                       // one character once trimmed
      {{}, " ab ", true},
      {42, "a", true},
      {0, "ab", false},
      {0, {}, false},
      {42, "   ", true},                        // only spaces: no title
      {{}, "   ", false},
      {{}, "\xE3\x80\x80\xC2\xA0", false},      // U+3000 and U+00A0 trim away
      {{}, "\xC3\xA9\xC3\xA9", true},           // two characters, four bytes
      {{}, "\xC3\xA9", false},                  // one character, two bytes
      {{}, std::string(256, 'x'), true},
      {{}, " " + std::string(256, 'x') + " ", true},
      {42, std::string(257, 'x'), false},
      {42, "a\tb", false},                      // a control character inside
      {42, "a\xC2\x85" "b", false},             // U+0085 is White_Space but inside: control
      {42, "a\xC2\x9F" "b", false},
      {42, "a\x7F" "b", false},
      {42, "a\xC2\xA0" "b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_of(validate_window_query({c.pid, c.title})),
              c.ok ? std::nullopt : std::optional(ErrorCode::invalid_request))
        << (c.pid ? std::to_string(*c.pid) : "-") << " [" << c.title.value_or("<none>") << "]";
  }
}

// Builds an activation candidate that is eligible unless a test marks it stale or host-owned
// afterwards.
ActivationCandidate window(std::optional<uint32_t> pid, uint64_t number, int64_t area,
                           std::optional<std::string> title = {},
                           std::optional<std::string> app = {}) {
  ActivationCandidate c;
  c.pid = pid;
  c.window_number = number;
  c.area = area;
  c.title = std::move(title);
  c.app_name = std::move(app);
  return c;
}

TEST(ChooseActivationWindow, PidThenAncestorsThenTitle) {
  const std::vector<uint32_t> no_ancestors;
  {
    std::vector<ActivationCandidate> c = {window(7, 10, 100), window(7, 11, 400)};
    // The larger window of the pid wins (area 400 over 100). With areas equal, the earlier index
    // is chosen.
    EXPECT_EQ(choose_activation_window(c, 7, no_ancestors, {}, false), 1u);
    c[1].area = 100;
    EXPECT_EQ(choose_activation_window(c, 7, no_ancestors, {}, false), 0u);
  }
  {
    // Nothing of the pid: a window of its parent.
    std::vector<ActivationCandidate> c = {window(9, 10, 900), window(3, 11, 50)};
    // Only when the pid has no eligible window are the ancestors tried. Pid 3 is in the list, so
    // its window wins, even though pid 9's window is larger.
    EXPECT_EQ(choose_activation_window(c, 7, {3, 1}, {}, false), 1u);
    EXPECT_EQ(choose_activation_window(c, 7, no_ancestors, {}, false), std::nullopt);
  }
  {
    // Ineligible: stale, window number below 2, host ownership other than wanted.
    std::vector<ActivationCandidate> c = {window(7, 1, 900), window(7, 12, 800),
                                          window(7, 13, 700), window(7, 14, 10)};
    c[1].stale = true;
    c[2].host_owned = true;
    // Window 1 is refused for its number, 12 for being stale and 13 for being host-owned, so 14
    // wins despite its area of 10. When host-owned windows are wanted, 13 is the only one left.
    EXPECT_EQ(choose_activation_window(c, 7, no_ancestors, {}, false), 3u);
    EXPECT_EQ(choose_activation_window(c, 7, no_ancestors, {}, true), 2u);
  }
  {
    // Title queries: by title or app name, case-insensitive, any pid when the pid found none.
    std::vector<ActivationCandidate> c = {window(5, 10, 100, "Report.txt", "Editor"),
                                          window(6, 11, 50, "", "MAIL"),
                                          window(6, 12, 10)};
    // " mail " matches the app name MAIL after trimming and ignoring case. Pid 99 has no windows,
    // so the title query searches every pid. A blank query matches nothing.
    EXPECT_EQ(choose_activation_window(c, {}, no_ancestors, " mail ", false), 1u);
    EXPECT_EQ(choose_activation_window(c, 99, no_ancestors, "REPORT", false), 0u);
    EXPECT_EQ(choose_activation_window(c, {}, no_ancestors, "calendar", false), std::nullopt);
    EXPECT_EQ(choose_activation_window(c, {}, no_ancestors, "   ", false), std::nullopt);
    // Only zero-width characters: an empty query, found in any present title or app name.
    EXPECT_EQ(choose_activation_window(c, {}, no_ancestors, "\xE2\x80\x8B", false), 0u);
    c[0].title.reset();
    c[0].app_name.reset();
    // A title that is present but empty still contains the empty query, so index 1 is chosen;
    // index 2 has neither a title nor an app name.
    EXPECT_EQ(choose_activation_window(c, {}, no_ancestors, "\xE2\x80\x8B", false), 1u);
  }
  {
    // Full lowercase mapping: U+0130 matches "i" + U+0307; a final sigma matches as U+03C3.
    std::vector<ActivationCandidate> c = {window(5, 10, 1, "\xC4\xB0stanbul"),
                                          window(5, 11, 1, "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1\xCF\x82")};
    EXPECT_EQ(choose_activation_window(c, {}, no_ancestors, "i\xCC\x87stan", false), 0u);
    EXPECT_EQ(choose_activation_window(c, {}, no_ancestors, "\xCE\xA3\xCE\x9F", false), 1u);
  }
}

}  // namespace
}  // namespace qf
