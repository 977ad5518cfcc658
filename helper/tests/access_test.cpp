// The access layer: value conversions, frames, sensitivity, the action rules and reaching a
// target window, against the stand-in desktop. Every test ends with no CF object leaked.
#include <cmath>
#include <limits>

#include "platform/macos/cf_values.h"
#include "platform/macos_ax/access.h"
#include "standin/desktop.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

class AccessTest : public A11yFixture {
 protected:
  // One application (pid 600) whose window 41 holds the given children.
  void load_window(json children, json window_extra = json::object()) {
    // Frame and children are assigned after element() builds the window, so they override any
    // frame or children passed in window_extra.
    json window = element("AXWindow", window_extra);
    window["frame"] = {100, 80, 800, 600};
    window["children"] = std::move(children);
    // Window 41 is listed both by the window server, owned by pid 600, and in application 600's
    // own windows. find_window_element pairs the two by that number.
    load({{"windows", {server_window(41, 600)}},
          {"processes", {{{"pid", 600}, {"ppid", 1}, {"start_us", 1}}}},
          {"apps", {{{"pid", 600}, {"title", "Notes"},
                     {"windows", {{{"number", 41}, {"element", window}}}}}}}});
  }

  // The window element 41 and its first child.
  AXElement window() {
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. On failure an empty AXElement comes back, so the test goes on and fails at
    // its own checks.
    Result<AXElement> app = open_application(600);
    EXPECT_TRUE(app.ok());
    Result<AXElement> found = find_window_element(app->get(), 41);
    EXPECT_TRUE(found.ok());
    return found.ok() ? std::move(*found) : AXElement{};
  }
  AXElement first_child() {
    // Reads AXChildren from a freshly found window each time, so a reload between calls is seen.
    std::vector<AXElement> children = read_elements(window().get(), "AXChildren");
    EXPECT_FALSE(children.empty());
    return children.empty() ? AXElement{} : std::move(children.front());
  }
};

// Float64 sends the value down the floating-point conversion path. adopt takes over the created
// reference, so the CFRef releases it and the test ends with nothing leaked.
CFRef<CFNumberRef> number(double value) {
  return CFRef<CFNumberRef>::adopt(CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value));
}
// SInt64 keeps integers, including the int64 minimum, on the integer path instead of going through
// a double.
CFRef<CFNumberRef> integer(int64_t value) {
  return CFRef<CFNumberRef>::adopt(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value));
}

TEST_F(AccessTest, ConvertsEachValueTypeToText) {
  struct Case {
    CFRef<CFNumberRef> value;
    std::string text;
  };
  // Doubles are printed in fixed notation with the shortest digits that identify the value, never
  // with an exponent. 1e23 prints as 1 and 23 zeros, and 5e-324, the smallest subnormal, prints
  // 323 zeros after the point before its 5. NaN and the infinities get fixed words.
  Case numbers[] = {
      {integer(3), "3"},
      {integer(-7), "-7"},
      {integer(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {number(3.0), "3"},
      {number(2.5), "2.5"},
      {number(0.1), "0.1"},
      {number(-1e-7), "-0.0000001"},
      {number(1e20), "100000000000000000000"},
      {number(1e23), "100000000000000000000000"},  // shortest digits, not the exact value
      {number(123.456), "123.456"},
      {number(0.30000000000000004), "0.30000000000000004"},
      {number(5e-324), "0." + std::string(323, '0') + "5"},
      {number(1.7976931348623157e308), "17976931348623157" + std::string(292, '0')},
      {number(std::nan("")), "NaN"},
      {number(INFINITY), "inf"},
      {number(-INFINITY), "-inf"},
  };
  // Streaming the expected text names the failing case in the output.
  for (const Case& c : numbers) EXPECT_EQ(ax_string(c.value.get()), c.text) << c.text;

  // A non-ASCII string checks that the text comes back in UTF-8 unchanged.
  const CFRef<CFStringRef> plain = make_cf_string("Grüße");
  EXPECT_EQ(ax_string(plain.get()), "Grüße");
  // An attributed string with no attributes reads as its plain characters.
  const auto attributed = CFRef<CFAttributedStringRef>::adopt(
      CFAttributedStringCreate(kCFAllocatorDefault, plain.get(), nullptr));
  EXPECT_EQ(ax_string(attributed.get()), "Grüße");
  EXPECT_EQ(ax_string(kCFBooleanTrue), "true");
  EXPECT_EQ(ax_string(kCFBooleanFalse), "false");
  // An array is not a kind ax_string converts, so like a null pointer it gives no text.
  const void* entries[] = {plain.get()};
  const auto array = CFRef<CFArrayRef>::adopt(
      CFArrayCreate(kCFAllocatorDefault, entries, 1, &kCFTypeArrayCallBacks));
  EXPECT_EQ(ax_string(array.get()), std::nullopt);
  EXPECT_EQ(ax_string(nullptr), std::nullopt);
}

TEST_F(AccessTest, ReadsAttributesAndTreatsFailuresAsAbsent) {
  // AXHelp has both a value, 2.5, and an error, and the error wins, as the AXHelp read below
  // shows. AXCount holds a string so that has_attribute sees it. AXLabel holds attributed text.
  load_window({element("AXCheckBox", {{"title", ""},
                                      {"value", 1},
                                      {"description", "Pinned"},
                                      {"focused", true},
                                      {"selected", false},
                                      {"attributes", {{"AXHelp", 2.5}, {"AXCount", "x"},
                                                      {"AXLabel", {{"attributed", "Pinned note"}}}}},
                                      {"errors", {{"AXHelp", -25212}}},
                                      {"actions", {"AXPress", "AXShowMenu"}}})});
  const AXElement box = first_child();
  EXPECT_EQ(read_role(box.get()), "AXCheckBox");
  EXPECT_EQ(read_text(box.get(), "AXTitle"), "");  // empty is a value, not absent
  EXPECT_EQ(read_text(box.get(), "AXValue"), "1");
  EXPECT_EQ(read_text(box.get(), "AXDescription"), "Pinned");
  EXPECT_EQ(read_text(box.get(), "AXLabel"), "Pinned note");
  EXPECT_EQ(read_text(box.get(), "AXHelp"), std::nullopt);  // the error answered for it
  EXPECT_EQ(read_text(box.get(), "AXSubrole"), std::nullopt);
  EXPECT_TRUE(read_bool(box.get(), "AXFocused"));
  EXPECT_FALSE(read_bool(box.get(), "AXSelected"));
  EXPECT_FALSE(read_bool(box.get(), "AXValue"));  // a number, not a boolean
  // has_attribute matches whole names. An existing attribute is found even when its value is not
  // text, while a prefix such as AXCoun is not.
  EXPECT_TRUE(has_attribute(box.get(), "AXCount"));
  EXPECT_FALSE(has_attribute(box.get(), "AXEnabled"));
  EXPECT_FALSE(has_attribute(box.get(), "AXCoun"));
  // Action names come back in the order the element lists them.
  EXPECT_EQ(action_names(box.get()), (std::vector<std::string>{"AXPress", "AXShowMenu"}));
  EXPECT_TRUE(read_elements(box.get(), "AXTitle").empty());  // not an array
  EXPECT_FALSE(read_element(box.get(), "AXTitle"));          // not an element
}

// kCFNull in a batched read stands for an unsupported attribute (AXUIElement.h): no value,
// and not supported, exactly as the error that says so; a listed attribute without a value
// is still supported.
TEST_F(AccessTest, NullSlotsReadAsUnsupported) {
  // Per the expected table below, the two null slots and the error on AXHelp make those attributes
  // unsupported. The error on AXDescription leaves that attribute supported, only without a value.
  load_window({element("AXCheckBox", {{"title", "Pinned"},
                                      {"null_attributes", {"AXEnabled", "AXValue"}},
                                      {"errors", {{"AXHelp", -25205}, {"AXDescription", -25212}}}})});
  const AXElement box = first_child();
  // The index of each name here matches the index in supported[] and in the AttributeValues read
  // from it.
  static constexpr std::string_view kNames[] = {"AXTitle", "AXEnabled", "AXValue", "AXHelp",
                                                "AXDescription"};
  const AttributeValues values = read_attributes(box.get(), kNames);
  const bool supported[] = {true, false, false, false, true};
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    EXPECT_EQ(values.supports(i), supported[i]) << kNames[i];
    // Only AXTitle, index 0, yields a value. Every other slot is null, whether it is supported or
    // not.
    EXPECT_EQ(values[i] != nullptr, i == 0) << kNames[i];
  }
  EXPECT_EQ(values.text(0), "Pinned");
  // A single read of a null-slot attribute gives no text, the same as the batched read.
  EXPECT_EQ(read_text(box.get(), "AXValue"), std::nullopt);
  // kCFNull and a null pointer both count as absent, but false is a real value.
  EXPECT_TRUE(is_absent_value(kCFNull));
  EXPECT_TRUE(is_absent_value(nullptr));
  EXPECT_FALSE(is_absent_value(kCFBooleanFalse));
}

TEST_F(AccessTest, FrameComesFromAXFrameOrFromPositionAndSize) {
  // The four buttons give a frame as AXFrame, as position plus size, as position with a failing
  // size, and with no frame attributes at all.
  load_window({element("AXButton", {{"frame", {10.5, 20, 30, 40}}}),
               element("AXButton", {{"frame", {1, 2, 3, 4}}, {"frame_as", "position_size"}}),
               element("AXButton", {{"frame", {1, 2, 3, 4}},
                                    {"frame_as", "position_size"},
                                    {"errors", {{"AXSize", -25212}}}}),
               element("AXButton", {{"frame", {1, 2, 3, 4}}, {"frame_as", "none"}})});
  const std::vector<AXElement> buttons = read_elements(window().get(), "AXChildren");
  ASSERT_EQ(buttons.size(), 4u);
  const std::optional<Frame> full = element_frame(buttons[0].get());
  ASSERT_TRUE(full);
  // The fractional x comes through unrounded.
  EXPECT_EQ(full->x, 10.5);
  EXPECT_EQ(full->height, 40);
  const std::optional<Frame> parts = element_frame(buttons[1].get());
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->x, 1);
  EXPECT_EQ(parts->width, 3);
  EXPECT_FALSE(element_frame(buttons[2].get()));  // position without size
  // With no frame attributes at all there is no frame.
  EXPECT_FALSE(element_frame(buttons[3].get()));
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Finite values beyond int32 clamp
// to its limits. NaN and infinity give 0 rather than a limit: infinity does not clamp like 1e12.
TEST(RoundToInt32, RoundsHalvesAwayAndClamps) {
  EXPECT_EQ(round_to_int32(2.5), 3);
  EXPECT_EQ(round_to_int32(-2.5), -3);
  EXPECT_EQ(round_to_int32(2.49), 2);
  EXPECT_EQ(round_to_int32(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(round_to_int32(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(round_to_int32(std::nan("")), 0);
  EXPECT_EQ(round_to_int32(INFINITY), 0);
}

TEST(SensitiveRole, HidesSecretsDialogsSheetsAndUnknownRoles) {
  struct Case {
    const char* role;
    std::optional<std::string> subrole;
    bool sensitive;
  };
  // AXUnknown counts as sensitive, so any element whose role cannot be read is hidden too.
  const Case cases[] = {
      {"AXTextField", "AXSecureTextField", true},
      {"AXTextField", std::nullopt, false},
      {"AXPasswordField", std::nullopt, true},
      {"AXWindow", "AXDialog", true},
      {"AXWindow", "AXSystemDialog", true},
      {"AXSheet", std::nullopt, true},
      {"AXUnknown", std::nullopt, true},
      {"AXWindow", "AXStandardWindow", false},
      {"AXButton", "SECURE", true},  // compared lowercased
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_sensitive_role(c.role, c.subrole), c.sensitive) << c.role;
  }
}

TEST_F(AccessTest, ElementWithoutReadableRoleIsSensitive) {
  // The error on AXRole, which the subrole table below labels a timeout, makes the role read fall
  // back to AXUnknown and so to sensitive.
  load_window({element("AXButton", {{"errors", {{"AXRole", -25204}}}})});
  const AXElement button = first_child();
  EXPECT_EQ(read_role(button.get()), "AXUnknown");
  EXPECT_TRUE(is_sensitive(button.get()));

  // A role that is no name (a number in its place) cannot be told either.
  load_window({{{"attributes", {{"AXRole", 3}}}, {"value", "hunter2"}}});
  const AXElement numbered = first_child();
  EXPECT_EQ(read_role_and_subrole(numbered.get()).role, "AXUnknown");
  EXPECT_TRUE(is_sensitive(numbered.get()));
}

// Sensitivity that cannot be decided counts as sensitive: a subrole that is there but does
// not read may be AXSecureTextField. Only a subrole the element does not support is none.
TEST_F(AccessTest, ElementWhoseSubroleCannotBeReadIsSensitive) {
  struct Case {
    const char* what;
    json extra;
    bool sensitive;
  };
  // Read failures and a non-text subrole make the element sensitive. Attributed text reads as a
  // name. Only an unsupported, null or missing subrole counts as no subrole.
  const Case cases[] = {
      {"no value", {{"errors", {{"AXSubrole", -25212}}}}, true},
      {"timed out", {{"errors", {{"AXSubrole", -25204}}}}, true},
      {"failed", {{"errors", {{"AXSubrole", -25200}}}}, true},
      {"attributed text", {{"attributes", {{"AXSubrole", {{"attributed", "AXSearchField"}}}}}}, false},
      {"a number", {{"attributes", {{"AXSubrole", 7}}}}, true},
      {"unsupported", {{"errors", {{"AXSubrole", -25205}}}}, false},
      {"null", {{"null_attributes", {"AXSubrole"}}}, false},
      {"absent", json::object(), false},
  };
  for (const Case& c : cases) {
    // Every case carries the same secret-looking value, so only the subrole decides the outcome.
    json field = c.extra;
    field["value"] = "hunter2";
    // Reloading per case keeps one case's errors from reaching the next.
    load_window({element("AXTextField", field)});
    const AXElement element = first_child();
    const RoleAndSubrole identity = read_role_and_subrole(element.get());
    EXPECT_EQ(identity.role, "AXTextField") << c.what;
    // The batched identity read and is_sensitive must agree case by case.
    EXPECT_EQ(identity.sensitive(), c.sensitive) << c.what;
    EXPECT_EQ(is_sensitive(element.get()), c.sensitive) << c.what;
  }
}

TEST_F(AccessTest, PerformActionTellsDoneFromFailed) {
  struct Case {
    const char* action;
    json errors;
    bool ok;
  };
  // For AXPress, an error on the action still counts as done when the AXRole read that follows
  // shows the element gone, or, for a late answer, when the application still answers. AXOpen also
  // accepts the unsupported-attribute, unsupported-action and late-answer errors but not the
  // general failure. AXPress accepts none of those alone.
  const Case cases[] = {
      {"AXPress", json::object(), true},
      {"AXPress", {{"AXPress", -25202}}, false},                       // still there
      {"AXPress", {{"AXPress", -25202}, {"AXRole", -25202}}, true},    // gone meanwhile
      {"AXPress", {{"AXPress", -25204}}, true},   // answered late, the application answers on
      {"AXPress", {{"AXPress", -25204}, {"AXRole", -25202}}, true},    // closed its window
      {"AXPress", {{"AXPress", -25204}, {"AXRole", -25204}}, false},   // no longer answers
      {"AXOpen", {{"AXOpen", -25205}}, true},   // attribute unsupported, as older applications say
      {"AXOpen", {{"AXOpen", -25206}}, true},   // action unsupported
      {"AXOpen", {{"AXOpen", -25204}}, true},   // answered late, as a press can be
      {"AXOpen", {{"AXOpen", -25200}}, false},
      {"AXPress", {{"AXPress", -25205}}, false},
      {"AXPress", {{"AXPress", -25206}}, false},
      {"AXPress", {{"AXPress", -25200}}, false},
  };
  for (const Case& c : cases) {
    // The button offers both actions, and each case sets only the errors.
    load_window({element("AXButton", {{"actions", {"AXPress", "AXOpen"}}, {"errors", c.errors}})});
    const AXElement button = first_child();
    // The message shows the action and its error json to identify a failing case.
    EXPECT_EQ(perform_action(button.get(), c.action).ok(), c.ok) << c.action << " " << c.errors;
  }
}

TEST_F(AccessTest, WritesValuesFocusAndTruthValues) {
  load_window({element("AXTextField", {{"value", "a"}, {"focused", false}}),
               element("AXButton", {{"title", "b"}})});
  std::vector<AXElement> children = read_elements(window().get(), "AXChildren");
  ASSERT_EQ(children.size(), 2u);
  // The new value is read back to show the write landed, not just that it returned ok.
  EXPECT_TRUE(set_string_value(children[0].get(), "new text").ok());
  EXPECT_EQ(read_text(children[0].get(), "AXValue"), "new text");
  EXPECT_TRUE(set_focused(children[0].get()).ok());
  EXPECT_TRUE(read_bool(children[0].get(), "AXFocused"));
  // The button, described with only a title, refuses a string value, and the refusal maps to
  // a11y_action_failed.
  EXPECT_EQ(set_string_value(children[1].get(), "x").error(), ErrorCode::a11y_action_failed);
}

TEST_F(AccessTest, FindsWindowsByTheirNumberOnly) {
  load({{"windows", {server_window(41, 600), server_window(42, 600)}},
        {"processes", {{{"pid", 600}, {"ppid", 1}, {"start_us", 1}}}},
        {"apps", {{{"pid", 600},
                   {"focused_window", 42},
                   {"windows", {{{"number", 41}, {"element", element("AXWindow", {{"title", "A"}})}},
                                {{"number", 42}, {"element", element("AXWindow", {{"title", "B"}})}}}}}}}});
  Result<AXElement> app = open_application(600);
  ASSERT_TRUE(app.ok());
  // Window 42 is the application's focused window and 41 is only listed, yet both are found by
  // number alone.
  Result<AXElement> focused = find_window_element(app->get(), 42);
  ASSERT_TRUE(focused.ok());
  EXPECT_EQ(read_text(focused->get(), "AXTitle"), "B");
  Result<AXElement> listed = find_window_element(app->get(), 41);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(read_text(listed->get(), "AXTitle"), "A");
  // 41 plus 2^32 does not match 41, so the number is compared at full 64 bits rather than cut to
  // 32. An unknown or zero number reports target_not_foreground.
  for (uint64_t number : {uint64_t{0}, uint64_t{43}, uint64_t{41} + (uint64_t{1} << 32)}) {
    EXPECT_EQ(find_window_element(app->get(), number).error(), ErrorCode::target_not_foreground)
        << number;
  }
}

TEST_F(AccessTest, OpenTargetWindowRefusesTheHostAndUnreachableApplications) {
  // Pid 600 is an ordinary application, 501 is a child of the host process, and 700 cannot be
  // reached.
  load({{"windows", {server_window(41, 600), server_window(61, 501), server_window(71, 700)}},
        {"processes", {{{"pid", 600}, {"ppid", 1}, {"start_us", 1}},
                       {{"pid", 501}, {"ppid", kHostPid}, {"start_us", 2}},
                       {{"pid", 700}, {"ppid", 1}, {"start_us", 3}}}},
        {"apps", {{{"pid", 600}, {"windows", {{{"number", 41}, {"element", element("AXWindow")}}}}},
                  {{"pid", 501}, {"windows", {{{"number", 61}, {"element", element("AXWindow")}}}}},
                  {{"pid", 700}, {"unreachable", true}}}}});
  const HostIdentity host = kHost;
  EXPECT_TRUE(open_target_window(host, WindowKey{600, 41}).ok());
  // A key without a pid is refused as not found rather than searched across applications.
  EXPECT_EQ(open_target_window(host, WindowKey{std::nullopt, 41}).error(),
            ErrorCode::target_not_foreground);
  // 501's parent is the host, so its window is refused just as one under the host's own pid is.
  EXPECT_EQ(open_target_window(host, WindowKey{501, 61}).error(), ErrorCode::host_denied);
  EXPECT_EQ(open_target_window(host, WindowKey{kHost.pid, 61}).error(), ErrorCode::host_denied);
  // Nobody answers for 700: its windows cannot be read, so the window is not found.
  EXPECT_EQ(open_target_window(host, WindowKey{700, 71}).error(), ErrorCode::target_not_foreground);
  // 42 is not among application 600's windows.
  EXPECT_EQ(open_target_window(host, WindowKey{600, 42}).error(),
            ErrorCode::target_not_foreground);
  // An invalid pid fails when the application is opened, before any window lookup.
  EXPECT_EQ(open_application(-1).error(), ErrorCode::a11y_action_failed);
}

TEST_F(AccessTest, ProbeReportsTrustAndAvailability) {
  EXPECT_TRUE(probe_accessibility().ok());
  load({{"trusted", false}});
  EXPECT_EQ(probe_accessibility().error(), ErrorCode::macos_accessibility_denied);
  load({{"faults", {{"system_wide", true}}}});
  EXPECT_EQ(probe_accessibility().error(), ErrorCode::a11y_unavailable);
}

TEST_F(AccessTest, TimedOutApplicationReadsAsAbsentEverywhere) {
  load_window({element("AXButton", {{"title", "Save"}})});
  const AXElement button = first_child();
  // The timeout is switched on after the element was obtained, so the same handle now reads as
  // absent everywhere. Its role falls back to AXUnknown, which counts as sensitive.
  standin::desktop().apps.front().timeout = true;
  EXPECT_EQ(read_text(button.get(), "AXTitle"), std::nullopt);
  EXPECT_EQ(read_role(button.get()), "AXUnknown");
  EXPECT_TRUE(read_elements(button.get(), "AXChildren").empty());
  EXPECT_TRUE(action_names(button.get()).empty());
  EXPECT_FALSE(element_frame(button.get()));
}

}  // namespace
}  // namespace qf::test
