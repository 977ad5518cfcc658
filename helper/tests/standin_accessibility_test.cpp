// The stand-in accessibility API against a small desktop built in C++: value forms and their
// CF types, names, errors on demand, unreachable and timing-out applications, writes and
// actions with their effects on the window server, stale handles. Every test ends with as
// many live CF objects as it started with (checked in TearDown).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/macos/cf_ref.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"

namespace {

using qf::CFRef;
using namespace standin;

using AXRef = CFRef<AXUIElementRef>;

// Builds a detached element owned by pid 600, the Notes application in the fixture. The caller
// links it into a tree with add_child and sets settable names, errors and window numbers on the
// returned pointer afterwards.
ElementPtr element(std::map<std::string, AttributeValue> attributes,
                   std::vector<std::string> actions = {}) {
  auto made = std::make_shared<Element>();
  made->attributes = std::move(attributes);
  made->actions = std::move(actions);
  made->pid = 600;
  return made;
}

// Sets both directions of the link, so reading AXParent on the child and AXChildren on the parent
// agree. The position in `children` is the position AXChildren answers in.
void add_child(const ElementPtr& parent, const ElementPtr& child) {
  child->parent = parent;
  parent->children.push_back(child);
}

// Adopts the +1 string from make_string, so it is released when the temporary dies at the end of
// the full expression. Calls that take `cf_string(...).get()` as an argument therefore use it only
// while the call runs.
CFRef<CFStringRef> cf_string(const std::string& text) {
  return CFRef<CFStringRef>::adopt(make_string(text));
}

// The outcome of one attribute read. `value` owns what the call copied out and stays null whenever
// `error` is not success, as FailedReadsAnswerTheirCodeAndLeaveNoValue checks.
struct Read {
  AXError error;
  CFRef<CFTypeRef> value;
};

// Copies into `result.value.out()`, so the Read owns the returned object and releases it when it
// goes out of scope. This keeps each test's count of live CF objects balanced.
Read read(AXUIElementRef element, const std::string& attribute) {
  Read result{kAXErrorSuccess, {}};
  result.error =
      AXUIElementCopyAttributeValue(element, cf_string(attribute).get(), result.value.out());
  return result;
}

// Casts without checking the type, so callers must pass a CFString. Every use in this file reads a
// string-valued attribute or a name.
std::string text_of(CFTypeRef value) { return string_utf8(static_cast<CFStringRef>(value)); }

// Keeps the array's order, so name lists can be compared as whole vectors.
std::vector<std::string> texts_of(CFArrayRef array) {
  std::vector<std::string> texts;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
    texts.push_back(text_of(CFArrayGetValueAtIndex(array, i)));
  return texts;
}

// The window server's list from front to back. Index 0 is the frontmost window, which in the
// fixture is the menu bar, number 1.
std::vector<uint32_t> window_order() {
  std::vector<uint32_t> numbers;
  for (const Window& window : desktop().windows) numbers.push_back(window.number);
  return numbers;
}

// Answers the AXError of the write.
AXError write(AXUIElementRef element, const std::string& attribute, CFTypeRef value) {
  return AXUIElementSetAttributeValue(element, cf_string(attribute).get(), value);
}

// Answers the AXError of the action.
AXError perform(AXUIElementRef element, const std::string& action) {
  return AXUIElementPerformAction(element, cf_string(action).get());
}

// The answer of each kind of call on `element`: read, names, actions, perform, write, window.
std::vector<AXError> every_call_on(AXUIElementRef element) {
  // Exactly six calls are made. Tests compare the result with vectors of six identical codes, so
  // adding a call here means changing those counts too.
  CFRef<CFArrayRef> names;
  CGWindowID number = 0;
  return {read(element, "AXTitle").error,
          AXUIElementCopyAttributeNames(element, names.out()),
          AXUIElementCopyActionNames(element, names.out()),
          perform(element, "AXRaise"),
          write(element, "AXMinimized", kCFBooleanTrue),
          _AXUIElementGetWindow(element, &number)};
}

// Each test gets a fresh desktop from SetUp. Notes (pid 600) has windows 41 (Draft) and 42
// (Archive) and a menu bar. Slow (pid 700) times out on every call, and pid 800 is unreachable.
// SetUp records the live CF object count after building all of this, and TearDown checks that the
// count has come back to it.
class StandinAccessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears whatever an earlier test left, including hooks, faults and the clock state that the
    // timing tests measure.
    reset_desktop();
    Desktop& d = desktop();
    // Fields read as number, pid, layer, x, y, width, height, on screen, listed front to back. The
    // menu bar sits on layer 25, above the layer-0 windows. Window 77 of Slow lies between Notes'
    // 41 and 42, which the stacking tests rely on.
    d.windows = {Window{1, 0, 25, 0, 0, 1440, 24, true},  // the menu bar, above every window
                 Window{41, 600, 0, 100, 80, 800, 600, true},
                 Window{77, 700, 0, 0, 0, 300, 200, true},
                 Window{42, 600, 0, 50, 50, 400, 300, true}};

    // AXTitle here is what the application element answers: "Notes".
    app_element_ = element({{"AXTitle", std::string("Notes")}});
    // AXRaise is Draft's only action. Its AXFrame matches window 41's frame in the server list.
    draft_ = element({{"AXRole", std::string("AXWindow")},
                      {"AXTitle", std::string("Draft")},
                      {"AXMinimized", false},
                      {"AXFrame", CGRect{{100, 80}, {800, 600}}}},
                     {"AXRaise"});
    // Only AXMinimized is settable, so writes to any other attribute of Draft are refused.
    draft_->settable = {"AXMinimized"};
    // Ties the element to server window 41. _AXUIElementGetWindow answers this number, and
    // minimizing or raising Draft acts on that server window.
    draft_->window_number = 41;
    field_ = element({{"AXRole", std::string("AXTextField")},
                      {"AXValue", std::string("hello")},
                      {"AXFocused", false}});
    field_->settable = {"AXValue", "AXFocused"};
    add_child(draft_, field_);
    // Holds one attribute of each value form that EveryValueFormReadsAsItsCFType reads. "Nothing"
    // is listed but unreadable and answers kAXErrorNoValue. "Broken" has a value, but the errors
    // map below answers instead.
    forms_ = element({{"AXRole", std::string("AXGroup")},
                      {"Text", std::string("plain")},
                      {"Attributed", AttributedText{"rich"}},
                      {"Integer", int64_t{3}},
                      {"Float", 2.5},
                      {"Yes", true},
                      {"No", false},
                      {"Point", CGPoint{1, 2}},
                      {"Size", CGSize{3, 4}},
                      {"Rect", CGRect{{5, 6}, {7, 8}}},
                      {"Nothing", Unreadable{}},
                      {"Broken", std::string("never read")}},
                     {"AXPress", "AXShowMenu"});
    // The errors map is keyed by attribute and action names alike. Reading "Broken" and performing
    // "AXPress" on forms_ both answer kAXErrorCannotComplete.
    forms_->errors = {{"Broken", kAXErrorCannotComplete}, {"AXPress", kAXErrorCannotComplete}};
    add_child(draft_, forms_);

    archive_ = element({{"AXRole", std::string("AXWindow")}, {"AXTitle", std::string("Archive")}},
                       {"AXRaise"});
    archive_->window_number = 42;
    // A button inside Archive (window 42) whose press raises window 41, a window other than its
    // own.
    jump_ = element({{"AXRole", std::string("AXButton")}}, {"AXPress"});
    jump_->on_press.raise_window = 41;
    add_child(archive_, jump_);
    forms_->attributes["Link"] = field_;  // element values; no cycle, so the tree is freed
    // The null entry is left out when read, so the array comes back with two handles.
    forms_->attributes["Links"] = std::vector<ElementPtr>{field_, nullptr, jump_};

    menu_bar_ = element({{"AXRole", std::string("AXMenuBar")}});
    // The mark character starts empty, and each press toggles it (see PressTogglesTheMark).
    wrap_ = element({{"AXTitle", std::string("Wrap")}, {"AXMenuItemMarkChar", std::string("")}},
                    {"AXPress"});
    wrap_->on_press.toggle_mark = true;
    close_ = element({{"AXTitle", std::string("Close")}}, {"AXPress"});
    // Pressing Close takes it out of the menu bar. Its static-text child shows that removal also
    // invalidates what the element contains.
    close_->on_press.remove = true;
    add_child(close_, element({{"AXRole", std::string("AXStaticText")}}));
    add_child(menu_bar_, wrap_);
    add_child(menu_bar_, close_);

    // focused_window 42 answers AXFocusedWindow. menu_bar answers AXMenuBar and follows the
    // windows in the application's AXChildren.
    App notes;
    notes.pid = 600;
    notes.element = app_element_;
    notes.menu_bar = menu_bar_;
    notes.windows = {AppWindow{41, draft_}, AppWindow{42, archive_}};
    notes.focused_window = 42;

    // With timeout set, every call to Slow waits out the messaging timeout and then fails. Tests
    // clear it where they need an answer from it.
    App slow;
    slow.pid = 700;
    slow.element = element({{"AXTitle", std::string("Slow")}});
    slow.windows = {AppWindow{77, element({{"AXRole", std::string("AXWindow")}})}};
    // Matches server window 77, which pid 700 owns.
    slow.windows[0].element->window_number = 77;
    slow.timeout = true;

    // Unreachable: each of the six kinds of call on it answers kAXErrorCannotComplete.
    App hidden;
    hidden.pid = 800;
    hidden.element = element({});
    hidden.unreachable = true;

    // Tests index this vector directly: apps[0] is Notes and apps[1] is Slow.
    d.apps = {notes, slow, hidden};
    // Taken after the desktop is built, so the objects it holds are part of the baseline and only
    // leaks from the test itself count.
    live_at_start_ = live_objects();
  }

  // Any CF object a test forgot to release shows here as a difference from the baseline.
  void TearDown() override { EXPECT_EQ(live_objects(), live_at_start_) << "a CF object leaked"; }

  // A handle to `target`, found the way a client finds it: from the application element down
  // through AXChildren.
  AXRef handle_to(const ElementPtr& target, pid_t pid = 600) {
    // A stack, so the search is depth-first. It starts at the application element of `pid`,
    // exactly as a client would start.
    std::vector<AXRef> pending;
    pending.push_back(AXRef::adopt(AXUIElementCreateApplication(pid)));
    while (!pending.empty()) {
      AXRef current = std::move(pending.back());
      pending.pop_back();
      // The handle refers to its element weakly. lock() is empty for an element that no longer
      // exists, so a stale handle never matches.
      if (object_as<AXElementObject>(current.get())->element.lock() == target) return current;
      Read children = read(current.get(), "AXChildren");
      // Children that cannot be read, for example under a timing-out or removed element, are
      // skipped. A target below them ends in the failure at the bottom.
      if (children.error != kAXErrorSuccess) continue;
      auto array = static_cast<CFArrayRef>(children.value.get());
      // Each child is retained because CFArrayGetValueAtIndex gives no ownership, and the array is
      // released when `children` leaves scope at the end of this iteration.
      for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        pending.push_back(
            AXRef::retain(static_cast<AXUIElementRef>(CFArrayGetValueAtIndex(array, i))));
    }
    // Returns an empty handle, so the test reports the failure instead of crashing on a missing
    // element.
    ADD_FAILURE() << "element not reachable";
    return {};
  }

  // Count of live CF objects once SetUp has built the desktop.
  long live_at_start_ = 0;
  // The fixture keeps these elements alive. The weak handles stay valid only while a pointer here
  // or in the desktop holds them.
  ElementPtr app_element_, draft_, field_, forms_, archive_, jump_, menu_bar_, wrap_, close_;
};

TEST_F(StandinAccessibility, EveryValueFormReadsAsItsCFType) {
  AXRef forms = handle_to(forms_);
  // Counted after handle_to, so only the reads inside the block below count. The block's scope
  // releases every Read before the check at the end.
  const long before = live_objects();
  {
    Read text = read(forms.get(), "Text");
    ASSERT_EQ(text.error, kAXErrorSuccess);
    EXPECT_EQ(CFGetTypeID(text.value.get()), CFStringGetTypeID());
    EXPECT_EQ(text_of(text.value.get()), "plain");

    Read rich = read(forms.get(), "Attributed");
    // ASSERT because the cast in the next statement assumes an attributed string.
    ASSERT_EQ(CFGetTypeID(rich.value.get()), CFAttributedStringGetTypeID());
    EXPECT_EQ(
        text_of(CFAttributedStringGetString(static_cast<CFAttributedStringRef>(rich.value.get()))),
        "rich");

    Read integer = read(forms.get(), "Integer");
    ASSERT_EQ(CFGetTypeID(integer.value.get()), CFNumberGetTypeID());
    auto number = static_cast<CFNumberRef>(integer.value.get());
    int64_t whole = 0;
    // An int64_t attribute comes back as a non-float CFNumber and a double as a float one. Both
    // round-trip exactly: 3 and 2.5.
    EXPECT_FALSE(CFNumberIsFloatType(number));
    EXPECT_TRUE(CFNumberGetValue(number, kCFNumberSInt64Type, &whole));
    EXPECT_EQ(whole, 3);

    Read real = read(forms.get(), "Float");
    auto fraction = static_cast<CFNumberRef>(real.value.get());
    double half = 0;
    EXPECT_TRUE(CFNumberIsFloatType(fraction));
    EXPECT_TRUE(CFNumberGetValue(fraction, kCFNumberFloat64Type, &half));
    EXPECT_EQ(half, 2.5);

    // Booleans are compared by identity with the shared kCFBooleanTrue and kCFBooleanFalse
    // constants, not by value.
    EXPECT_EQ(read(forms.get(), "Yes").value.get(), kCFBooleanTrue);
    EXPECT_EQ(read(forms.get(), "No").value.get(), kCFBooleanFalse);

    Read point = read(forms.get(), "Point"), size = read(forms.get(), "Size"),
         rect = read(forms.get(), "Rect");
    // Points, sizes and rectangles come back boxed as AXValue with their type tag. Only the
    // point's type ID is asserted, but all three unbox below.
    ASSERT_EQ(CFGetTypeID(point.value.get()), AXValueGetTypeID());
    CGPoint p{};
    CGSize s{};
    CGRect r{};
    EXPECT_TRUE(
        AXValueGetValue(static_cast<AXValueRef>(point.value.get()), kAXValueTypeCGPoint, &p));
    EXPECT_TRUE(AXValueGetValue(static_cast<AXValueRef>(size.value.get()), kAXValueTypeCGSize, &s));
    EXPECT_TRUE(AXValueGetValue(static_cast<AXValueRef>(rect.value.get()), kAXValueTypeCGRect, &r));
    EXPECT_EQ(std::vector<double>({p.x, p.y, s.width, s.height, r.origin.x, r.origin.y,
                                   r.size.width, r.size.height}),
              std::vector<double>({1, 2, 3, 4, 5, 6, 7, 8}));

    Read link = read(forms.get(), "Link");
    ASSERT_EQ(CFGetTypeID(link.value.get()), AXUIElementGetTypeID());
    // An element-valued attribute yields a handle that can be read further. This one reaches
    // field_, whose AXValue is "hello".
    Read value = read(static_cast<AXUIElementRef>(link.value.get()), "AXValue");
    EXPECT_EQ(text_of(value.value.get()), "hello");

    Read links = read(forms.get(), "Links");  // a NULL entry is left out
    ASSERT_EQ(CFGetTypeID(links.value.get()), CFArrayGetTypeID());
    EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(links.value.get())), 2);
  }
  EXPECT_EQ(live_objects(), before);
}

// Each failing read must both answer its code and leave the out-value null.
TEST_F(StandinAccessibility, FailedReadsAnswerTheirCodeAndLeaveNoValue) {
  AXRef forms = handle_to(forms_);
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  struct Case {
    AXUIElementRef element;
    const char* attribute;
    AXError expected;
  } cases[] = {
      {forms.get(), "Nothing", kAXErrorNoValue},               // listed, not readable
      {forms.get(), "AXTitle", kAXErrorAttributeUnsupported},  // not listed
      {forms.get(), "Broken", kAXErrorCannotComplete},         // from the errors map
      {app.get(), "AXParent", kAXErrorAttributeUnsupported},   // the top of the tree
  };
  for (const Case& c : cases) {
    Read result = read(c.element, c.attribute);
    EXPECT_EQ(result.error, c.expected) << c.attribute;
    EXPECT_EQ(result.value.get(), nullptr) << c.attribute;
  }
  // Clearing the focused window and the menu bar turns those attributes into kAXErrorNoValue, not
  // kAXErrorAttributeUnsupported: they stay listed but have nothing to answer.
  desktop().apps[0].focused_window.reset();
  desktop().apps[0].menu_bar = nullptr;
  EXPECT_EQ(read(app.get(), "AXFocusedWindow").error, kAXErrorNoValue);
  EXPECT_EQ(read(app.get(), "AXMenuBar").error, kAXErrorNoValue);
}

TEST_F(StandinAccessibility, AttributeAndActionNames) {
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  AXRef field = handle_to(field_);
  AXRef forms = handle_to(forms_);

  CFRef<CFArrayRef> names;
  ASSERT_EQ(AXUIElementCopyAttributeNames(field.get(), names.out()), kAXErrorSuccess);
  // Names come back sorted. AXChildren and AXParent are listed for every element even though
  // field_'s map holds neither.
  EXPECT_EQ(texts_of(names.get()),
            (std::vector<std::string>{"AXChildren", "AXFocused", "AXParent", "AXRole", "AXValue"}));
  ASSERT_EQ(AXUIElementCopyAttributeNames(app.get(), names.out()), kAXErrorSuccess);
  EXPECT_EQ(texts_of(names.get()),
            (std::vector<std::string>{"AXChildren", "AXFocusedWindow", "AXFrontmost", "AXMenuBar",
                                      "AXRole", "AXTitle", "AXWindows"}));
  app_element_->attributes["AXEnhancedUserInterface"] = false;
  ASSERT_EQ(AXUIElementCopyAttributeNames(app.get(), names.out()), kAXErrorSuccess);
  auto app_names = texts_of(names.get());
  EXPECT_NE(std::find(app_names.begin(), app_names.end(), "AXEnhancedUserInterface"),
            app_names.end());

  ASSERT_EQ(AXUIElementCopyActionNames(forms.get(), names.out()), kAXErrorSuccess);
  EXPECT_EQ(texts_of(names.get()), (std::vector<std::string>{"AXPress", "AXShowMenu"}));
  ASSERT_EQ(AXUIElementCopyActionNames(field.get(), names.out()), kAXErrorSuccess);
  // An element without actions answers success with an empty array, not an error.
  EXPECT_EQ(CFArrayGetCount(names.get()), 0);

  Read children = read(field.get(), "AXChildren");  // listed for every element, empty here
  EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(children.value.get())), 0);
}

TEST_F(StandinAccessibility, ApplicationElementTiesWindowsMenuBarAndParents) {
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  EXPECT_EQ(text_of(read(app.get(), "AXRole").value.get()), "AXApplication");
  EXPECT_EQ(text_of(read(app.get(), "AXTitle").value.get()), "Notes");

  auto window_numbers = [&](const char* attribute) {
    std::vector<uint32_t> numbers;
    Read list = read(app.get(), attribute);
    auto array = static_cast<CFArrayRef>(list.value.get());
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      CGWindowID number = 0;
      auto entry = static_cast<AXUIElementRef>(CFArrayGetValueAtIndex(array, i));
      // A non-window entry records 0, so each position in the list stays visible.
      numbers.push_back(_AXUIElementGetWindow(entry, &number) == kAXErrorSuccess ? number : 0);
    }
    return numbers;
  };
  EXPECT_EQ(window_numbers("AXWindows"), (std::vector<uint32_t>{41, 42}));
  // The windows in AXWindows order, then the menu bar, which is no window and so reads as 0.
  EXPECT_EQ(window_numbers("AXChildren"), (std::vector<uint32_t>{41, 42, 0}));  // then the menu bar

  // focused_window is 42, so this handle is Archive.
  Read focused = read(app.get(), "AXFocusedWindow");
  CGWindowID number = 0;
  ASSERT_EQ(_AXUIElementGetWindow(static_cast<AXUIElementRef>(focused.value.get()), &number),
            kAXErrorSuccess);
  EXPECT_EQ(number, 42u);

  // A window's parent is the application element; a control's parent is its window.
  Read parent = read(static_cast<AXUIElementRef>(focused.value.get()), "AXParent");
  EXPECT_EQ(text_of(read(static_cast<AXUIElementRef>(parent.value.get()), "AXTitle").value.get()),
            "Notes");
  AXRef field = handle_to(field_);
  Read holder = read(field.get(), "AXParent");
  EXPECT_EQ(text_of(read(static_cast<AXUIElementRef>(holder.value.get()), "AXTitle").value.get()),
            "Draft");

  // AXFrontmost follows the window server unless the application states it.
  EXPECT_EQ(read(app.get(), "AXFrontmost").value.get(), kCFBooleanTrue);
  AXRef slow = AXRef::adopt(AXUIElementCreateApplication(700));
  desktop().apps[1].timeout = false;
  EXPECT_EQ(read(slow.get(), "AXFrontmost").value.get(), kCFBooleanFalse);
}

TEST_F(StandinAccessibility, WindowNumberOnlyForWindowElements) {
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  AXRef draft = handle_to(draft_);
  AXRef field = handle_to(field_);
  // Preset to 7 to show that a failed call leaves the output untouched (checked at the end).
  CGWindowID number = 7;
  EXPECT_EQ(_AXUIElementGetWindow(draft.get(), &number), kAXErrorSuccess);
  EXPECT_EQ(number, 41u);
  number = 7;
  EXPECT_EQ(_AXUIElementGetWindow(field.get(), &number), kAXErrorFailure);
  EXPECT_EQ(_AXUIElementGetWindow(app.get(), &number), kAXErrorFailure);
  EXPECT_EQ(number, 7u);
}

TEST_F(StandinAccessibility, UnreachableUnknownAndSystemWide) {
  // Every pid gets an element, never NULL: a negative one, one marked unreachable, one nobody
  // answers for. Every call on them fails.
  for (pid_t pid : {-1, 800, 4242}) {
    AXRef element = AXRef::adopt(AXUIElementCreateApplication(pid));
    ASSERT_TRUE(element) << pid;
    // Six calls, all refused the same way, whatever the reason the pid cannot be answered for.
    EXPECT_EQ(every_call_on(element.get()), std::vector<AXError>(6, kAXErrorCannotComplete)) << pid;
  }
  AXRef nobody = AXRef::adopt(AXUIElementCreateApplication(4242));
  CFRef<CFArrayRef> names;
  EXPECT_EQ(AXUIElementCopyAttributeNames(nobody.get(), names.out()), kAXErrorCannotComplete);
  EXPECT_EQ(names.get(), nullptr);
  // Setting a timeout is local and succeeds even for a pid nobody answers for.
  EXPECT_EQ(AXUIElementSetMessagingTimeout(nobody.get(), 0.25f), kAXErrorSuccess);

  AXRef system = AXRef::adopt(AXUIElementCreateSystemWide());
  ASSERT_TRUE(system);
  Read focused = read(system.get(), "AXFocusedApplication");
  ASSERT_EQ(focused.error, kAXErrorSuccess);
  EXPECT_EQ(text_of(read(static_cast<AXUIElementRef>(focused.value.get()), "AXTitle").value.get()),
            "Notes");
  // The system_wide fault makes only the system-wide element's timeout setting fail.
  desktop().faults.system_wide = true;
  EXPECT_EQ(AXUIElementSetMessagingTimeout(system.get(), 0.25f), kAXErrorFailure);

  // Without trust, elements can still be made but every call on them is refused.
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  // Trust is withdrawn after the element was made. Creation stays possible, but reads and actions
  // answer kAXErrorAPIDisabled.
  desktop().trusted = false;
  EXPECT_FALSE(AXIsProcessTrusted());
  EXPECT_EQ(read(app.get(), "AXTitle").error, kAXErrorAPIDisabled);
  EXPECT_EQ(perform(app.get(), "AXRaise"), kAXErrorAPIDisabled);
}

// clock_offset_ns reads the desktop's own clock, which timeouts advance by exactly their length.
// That lets the waits be compared as exact numbers.
TEST_F(StandinAccessibility, TimingOutApplicationFailsEveryCallAfterItsTimeout) {
  desktop().apps[0].timeout = false;
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  // A negative timeout is refused and leaves the handle as it was.
  EXPECT_EQ(AXUIElementSetMessagingTimeout(app.get(), -1.0f), kAXErrorIllegalArgument);
  ASSERT_EQ(AXUIElementSetMessagingTimeout(app.get(), 0.25f), kAXErrorSuccess);
  // Read while Notes still answers. `draft` is not retained: it lives only as long as `windows`
  // holds the array, which stays in scope until the end.
  Read windows = read(app.get(), "AXWindows");
  auto draft = static_cast<AXUIElementRef>(
      CFArrayGetValueAtIndex(static_cast<CFArrayRef>(windows.value.get()), 0));

  // Turned on only now, after the handles were obtained.
  desktop().apps[0].timeout = true;
  uint64_t start = clock_offset_ns();
  const std::vector<AXError> timed_out(6, kAXErrorCannotComplete);
  EXPECT_EQ(every_call_on(app.get()), timed_out);
  // Six calls times the application handle's own 0.25 s gives 1.5 s.
  EXPECT_EQ(clock_offset_ns() - start, 6 * 250'000'000ull);  // the application's own 0.25 s
  // A handle read through the application does not take over its timeout: the window waits
  // the global one, the system's 6 s by default...
  start = clock_offset_ns();
  EXPECT_EQ(every_call_on(draft), timed_out);
  // Six calls times the default 6 s gives 36 s, because this handle was given no timeout of its
  // own.
  EXPECT_EQ(clock_offset_ns() - start, 6 * 6'000'000'000ull);
  // ...or what was set on the system-wide element, until set back to the default with 0.
  AXRef system_wide = AXRef::adopt(AXUIElementCreateSystemWide());
  ASSERT_EQ(AXUIElementSetMessagingTimeout(system_wide.get(), 0.25f), kAXErrorSuccess);
  start = clock_offset_ns();
  EXPECT_EQ(every_call_on(draft), timed_out);
  EXPECT_EQ(clock_offset_ns() - start, 6 * 250'000'000ull);
  // 0 puts the global timeout back to its default: the single read below waits 6 s again.
  ASSERT_EQ(AXUIElementSetMessagingTimeout(system_wide.get(), 0.0f), kAXErrorSuccess);
  start = clock_offset_ns();
  EXPECT_EQ(read(draft, "AXTitle").error, kAXErrorCannotComplete);
  EXPECT_EQ(clock_offset_ns() - start, 6'000'000'000ull);
  // Unchanged from SetUp: the timed-out AXRaise and AXMinimized calls had no effect on the
  // windows.
  EXPECT_EQ(window_order(), (std::vector<uint32_t>{1, 41, 77, 42}));
}

// The values of several attributes at once, each in its place, as AXUIElement.h documents
// AXUIElementCopyMultipleAttributeValues: an AXError value where one cannot be read, the
// first error for the whole call when asked to stop at it, one failure for a hung
// application.
TEST_F(StandinAccessibility, BatchedReadAnswersEachNameInItsPlace) {
  // Asks for five names. "Missing" is not listed, "Nothing" has no value, "Broken" fails from the
  // errors map, and the other two succeed.
  AXRef forms = handle_to(forms_);
  const std::vector<std::string> asked = {"Text", "Missing", "Nothing", "Broken", "Integer"};
  std::vector<CFTypeRef> names;
  // Each name is made here and not released separately. The leak check in TearDown passes only if
  // the array takes over these references.
  for (const std::string& name : asked) names.push_back(make_string(name));
  CFRef<CFArrayRef> attributes = CFRef<CFArrayRef>::adopt(make_array_adopting(names));

  // The whole batch is one round trip, however many names it asks for.
  const uint64_t trips = call_counts().ax_round_trips;
  CFRef<CFArrayRef> values;
  ASSERT_EQ(AXUIElementCopyMultipleAttributeValues(forms.get(), attributes.get(), 0, values.out()),
            kAXErrorSuccess);
  EXPECT_EQ(call_counts().ax_round_trips - trips, 1u);
  ASSERT_EQ(CFArrayGetCount(values.get()), 5);
  EXPECT_EQ(text_of(CFArrayGetValueAtIndex(values.get(), 0)), "plain");
  int64_t integer = 0;
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(values.get(), 4)),
                               kCFNumberSInt64Type, &integer));
  EXPECT_EQ(integer, 3);
  // Failed slots hold an AXValue of type kAXValueTypeAXError carrying that name's code, in the
  // name's own position.
  const std::pair<CFIndex, AXError> errors[] = {{1, kAXErrorAttributeUnsupported},
                                                {2, kAXErrorNoValue},
                                                {3, kAXErrorCannotComplete}};
  for (const auto& [index, expected] : errors) {
    const auto slot = static_cast<AXValueRef>(CFArrayGetValueAtIndex(values.get(), index));
    ASSERT_EQ(CFGetTypeID(slot), AXValueGetTypeID()) << index;
    EXPECT_EQ(AXValueGetType(slot), kAXValueTypeAXError);
    AXError error = kAXErrorSuccess;
    ASSERT_TRUE(AXValueGetValue(slot, kAXValueTypeAXError, &error));
    EXPECT_EQ(error, expected) << index;
  }

  // With stop-on-error, the first failure in order decides the whole call. That is "Missing" at
  // index 1, so the answer is kAXErrorAttributeUnsupported and no array is made.
  CFRef<CFArrayRef> stopped;
  EXPECT_EQ(AXUIElementCopyMultipleAttributeValues(forms.get(), attributes.get(),
                                                   kAXCopyMultipleAttributeOptionStopOnError,
                                                   stopped.out()),
            kAXErrorAttributeUnsupported);
  EXPECT_FALSE(stopped);

  // An entry that is not a string makes the call illegal, as do a null name array and a null
  // out-parameter.
  CFRef<CFArrayRef> not_names = CFRef<CFArrayRef>::adopt(
      make_array_adopting({make_string("Text"), make_number(int64_t{1})}));
  EXPECT_EQ(AXUIElementCopyMultipleAttributeValues(forms.get(), not_names.get(), 0, stopped.out()),
            kAXErrorIllegalArgument);
  EXPECT_EQ(AXUIElementCopyMultipleAttributeValues(forms.get(), nullptr, 0, stopped.out()),
            kAXErrorIllegalArgument);
  EXPECT_EQ(AXUIElementCopyMultipleAttributeValues(forms.get(), attributes.get(), 0, nullptr),
            kAXErrorIllegalArgument);

  // Slow hangs: the whole batch waits its 0.25 s once and fails as one call.
  AXRef slow = AXRef::adopt(AXUIElementCreateApplication(700));
  ASSERT_EQ(AXUIElementSetMessagingTimeout(slow.get(), 0.25f), kAXErrorSuccess);
  const uint64_t start = clock_offset_ns();
  EXPECT_EQ(AXUIElementCopyMultipleAttributeValues(slow.get(), attributes.get(), 0, stopped.out()),
            kAXErrorCannotComplete);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(clock_offset_ns() - start, 250'000'000ull);  // waited out once, not per name
}

// AXUIElement.h lets an unsupported attribute come back as kCFNull in a batched result: the
// element's null attributes do, with or without stopping at errors, while reading one alone
// answers kAXErrorAttributeUnsupported and the names leave it out.
TEST_F(StandinAccessibility, NullAttributesAreCFNullInBatchesAndUnsupportedAlone) {
  // Set before the handle is made. The null slot is no error, so the call succeeds with or without
  // stop-on-error.
  forms_->null_attributes = {"AXEnabled"};
  AXRef forms = handle_to(forms_);
  CFRef<CFArrayRef> attributes = CFRef<CFArrayRef>::adopt(
      make_array_adopting({make_string("Text"), make_string("AXEnabled")}));
  const AXCopyMultipleAttributeOptions both[] = {static_cast<AXCopyMultipleAttributeOptions>(0),
                                                 kAXCopyMultipleAttributeOptionStopOnError};
  for (const AXCopyMultipleAttributeOptions options : both) {
    CFRef<CFArrayRef> values;
    ASSERT_EQ(AXUIElementCopyMultipleAttributeValues(forms.get(), attributes.get(), options,
                                                     values.out()),
              kAXErrorSuccess);
    ASSERT_EQ(CFArrayGetCount(values.get()), 2);
    EXPECT_EQ(text_of(CFArrayGetValueAtIndex(values.get(), 0)), "plain");
    CFTypeRef slot = CFArrayGetValueAtIndex(values.get(), 1);
    EXPECT_EQ(slot, static_cast<CFTypeRef>(kCFNull));
    EXPECT_EQ(CFGetTypeID(slot), CFNullGetTypeID());
  }
  // Read alone, the same null attribute answers unsupported and is left out of the names.
  EXPECT_EQ(read(forms.get(), "AXEnabled").error, kAXErrorAttributeUnsupported);
  CFRef<CFArrayRef> names;
  ASSERT_EQ(AXUIElementCopyAttributeNames(forms.get(), names.out()), kAXErrorSuccess);
  const std::vector<std::string> listed = texts_of(names.get());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "AXEnabled"), 0);
}

// Every call that asks the application something is one round trip and costs its latency;
// making handles, setting timeouts and asking a handle's pid are local.
TEST_F(StandinAccessibility, RoundTripsAreCountedAndCostTheApplicationsLatency) {
  // 50 µs per round trip, so each call that reaches the application adds 50,000 ns to the clock.
  desktop().apps[0].round_trip_us = 50;
  const uint64_t trips = call_counts().ax_round_trips;
  const uint64_t start = clock_offset_ns();
  // Creating the handle, setting its timeout and asking its pid must add neither round trips nor
  // time.
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  ASSERT_EQ(AXUIElementSetMessagingTimeout(app.get(), 0.25f), kAXErrorSuccess);
  pid_t pid = 0;
  ASSERT_EQ(AXUIElementGetPid(app.get(), &pid), kAXErrorSuccess);
  EXPECT_EQ(pid, 600);
  EXPECT_EQ(call_counts().ax_round_trips - trips, 0u);
  EXPECT_EQ(clock_offset_ns() - start, 0u);

  const std::vector<AXError> answers = every_call_on(app.get());
  // Six calls give six round trips and 6 × 50,000 = 300,000 ns.
  EXPECT_EQ(call_counts().ax_round_trips - trips, answers.size());
  EXPECT_EQ(clock_offset_ns() - start, answers.size() * 50'000ull);

  AXRef system_wide = AXRef::adopt(AXUIElementCreateSystemWide());
  // The system-wide element belongs to no process, so asking its pid is illegal.
  EXPECT_EQ(AXUIElementGetPid(system_wide.get(), &pid), kAXErrorIllegalArgument);
}

TEST_F(StandinAccessibility, WritesChangeValuesAndRunTheHook) {
  std::vector<std::string> hooked;
  // The hook sees successful writes only: the refused writes below add nothing to `hooked`.
  set_action_hook([&](const ElementPtr&, const std::string& name) { hooked.push_back(name); });
  AXRef field = handle_to(field_);
  AXRef forms = handle_to(forms_);

  EXPECT_EQ(write(field.get(), "AXValue", cf_string("typed").get()), kAXErrorSuccess);
  EXPECT_EQ(text_of(read(field.get(), "AXValue").value.get()), "typed");
  EXPECT_EQ(write(field.get(), "AXFocused", kCFBooleanTrue), kAXErrorSuccess);
  EXPECT_EQ(read(field.get(), "AXFocused").value.get(), kCFBooleanTrue);

  auto yes = cf_string("yes");
  auto button = cf_string("AXButton");
  // A write is refused for a value of the wrong CF type, for an attribute that is not settable,
  // and by the errors map. Each answers its own code.
  struct Refused {
    AXUIElementRef element;
    const char* attribute;
    CFTypeRef value;
    AXError expected;
  } refused[] = {
      {field.get(), "AXValue", kCFBooleanTrue, kAXErrorIllegalArgument},  // text wants a string
      {field.get(), "AXFocused", yes.get(), kAXErrorIllegalArgument},
      {field.get(), "AXRole", button.get(), kAXErrorAttributeUnsupported},  // not settable
      {forms.get(), "Broken", kCFBooleanTrue, kAXErrorCannotComplete},      // errors map
  };
  for (const Refused& r : refused)
    EXPECT_EQ(write(r.element, r.attribute, r.value), r.expected) << r.attribute;
  // The refused writes left the earlier value "typed" in place.
  EXPECT_EQ(text_of(read(field.get(), "AXValue").value.get()), "typed");
  EXPECT_EQ(hooked, (std::vector<std::string>{"AXValue", "AXFocused"}));
}

TEST_F(StandinAccessibility, MinimizeFrontmostAndRaiseMoveWindows) {
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  AXRef draft = handle_to(draft_);
  AXRef jump = handle_to(jump_);
  // A number the server does not list counts as off screen.
  auto on_screen = [](uint32_t number) {
    for (const Window& window : desktop().windows)
      if (window.number == number) return window.on_screen;
    return false;
  };

  // Minimizing takes window 41 off screen in the server list as well as setting AXMinimized.
  ASSERT_EQ(write(draft.get(), "AXMinimized", kCFBooleanTrue), kAXErrorSuccess);
  EXPECT_FALSE(on_screen(41));
  EXPECT_EQ(read(draft.get(), "AXMinimized").value.get(), kCFBooleanTrue);

  // Another application comes to the front; making Notes frontmost brings its windows on
  // screen, here 42 alone, in front of it (the menu bar stays on top).
  std::rotate(desktop().windows.begin() + 1, desktop().windows.begin() + 2,
              desktop().windows.begin() + 3);
  // The rotation swaps positions 1 and 2, putting Slow's 77 in front of Notes' 41 and 42.
  ASSERT_EQ(window_order(), (std::vector<uint32_t>{1, 77, 41, 42}));
  // Only on-screen windows come forward. 41 is minimized, so 42 alone moves just below the menu
  // bar and 41 stays behind 77.
  ASSERT_EQ(write(app.get(), "AXFrontmost", kCFBooleanTrue), kAXErrorSuccess);
  EXPECT_EQ(window_order(), (std::vector<uint32_t>{1, 42, 77, 41}));

  ASSERT_EQ(write(draft.get(), "AXMinimized", kCFBooleanFalse), kAXErrorSuccess);
  EXPECT_TRUE(on_screen(41));
  // Raising un-minimized Draft puts 41 first below the menu bar.
  ASSERT_EQ(perform(draft.get(), "AXRaise"), kAXErrorSuccess);
  EXPECT_EQ(window_order(), (std::vector<uint32_t>{1, 41, 42, 77}));

  // A press that raises another window, and AXRaise on a control, which raises its window.
  ASSERT_EQ(perform(jump.get(), "AXPress"), kAXErrorSuccess);  // raise_window 41
  // Window 41 was already front, so the press leaves the order as it was.
  EXPECT_EQ(window_order(), (std::vector<uint32_t>{1, 41, 42, 77}));
  // AXRaise must be listed before a control can perform it. It then raises the control's own
  // window, 42.
  jump_->actions.push_back("AXRaise");
  ASSERT_EQ(perform(jump.get(), "AXRaise"), kAXErrorSuccess);
  EXPECT_EQ(window_order(), (std::vector<uint32_t>{1, 42, 41, 77}));

  // An application that states AXFrontmost has it updated by the write, and the others' too.
  app_element_->attributes["AXFrontmost"] = false;
  // Slow states AXFrontmost as true. Notes' write must set its own to true and clear Slow's.
  desktop().apps[1].element->attributes["AXFrontmost"] = true;
  ASSERT_EQ(write(app.get(), "AXFrontmost", kCFBooleanTrue), kAXErrorSuccess);
  EXPECT_EQ(read(app.get(), "AXFrontmost").value.get(), kCFBooleanTrue);
  EXPECT_EQ(std::get<bool>(desktop().apps[1].element->attributes["AXFrontmost"]), false);
}

// As on a Mac, the application comes forward with its windows in the order they are stacked
// in, the one just raised on top, whatever the order of AXWindows (41 is listed first).
TEST_F(StandinAccessibility, FrontmostKeepsTheApplicationsOwnStackingOrder) {
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  AXRef archive = handle_to(archive_);
  // Notes' window 44 is off screen, so bringing Notes forward must leave it at the back.
  desktop().windows.push_back(Window{44, 600, 0, 0, 0, 50, 50, false});  // on another space
  ASSERT_EQ(window_order(), (std::vector<uint32_t>{1, 41, 77, 42, 44}));

  // Raising Archive puts 42 ahead of 41, and that stacking is kept when Notes comes forward later.
  ASSERT_EQ(perform(archive.get(), "AXRaise"), kAXErrorSuccess);
  ASSERT_EQ(window_order(), (std::vector<uint32_t>{1, 42, 41, 77, 44}));
  // The rotation over positions 1 to 3 brings 77 to the front: {77, 42, 41}.
  std::rotate(desktop().windows.begin() + 1, desktop().windows.begin() + 3,
              desktop().windows.begin() + 4);
  ASSERT_EQ(window_order(), (std::vector<uint32_t>{1, 77, 42, 41, 44}));
  // 42 and 41 move ahead of 77 in their existing order, so 42 stays above 41 even though AXWindows
  // lists 41 first.
  ASSERT_EQ(write(app.get(), "AXFrontmost", kCFBooleanTrue), kAXErrorSuccess);
  // The window off screen stays where it was.
  EXPECT_EQ(window_order(), (std::vector<uint32_t>{1, 42, 41, 77, 44}));
  EXPECT_EQ(read(app.get(), "AXFrontmost").value.get(), kCFBooleanTrue);
}

TEST_F(StandinAccessibility, ActionsAnswerErrorsAndUnlistedNames) {
  std::vector<std::string> hooked;
  set_action_hook([&](const ElementPtr&, const std::string& name) { hooked.push_back(name); });
  AXRef forms = handle_to(forms_);
  AXRef field = handle_to(field_);
  // AXPress is listed but the errors map answers first, so the hook does not run.
  EXPECT_EQ(perform(forms.get(), "AXPress"), kAXErrorCannotComplete);  // from the errors map
  EXPECT_EQ(perform(forms.get(), "AXShowMenu"), kAXErrorSuccess);
  // Neither name is listed for the field, and AXRaise is not implied for a control unless listed.
  EXPECT_EQ(perform(field.get(), "AXPress"), kAXErrorActionUnsupported);
  EXPECT_EQ(perform(field.get(), "AXRaise"), kAXErrorActionUnsupported);
  EXPECT_EQ(hooked, (std::vector<std::string>{"AXShowMenu"}));
}

// Reads the mark, then presses, three times: the mark goes empty, check mark, empty.
TEST_F(StandinAccessibility, PressTogglesTheMark) {
  AXRef wrap = handle_to(wrap_);
  std::vector<std::string> marks;
  for (int i = 0; i < 3; ++i) {
    marks.push_back(text_of(read(wrap.get(), "AXMenuItemMarkChar").value.get()));
    ASSERT_EQ(perform(wrap.get(), "AXPress"), kAXErrorSuccess);
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"", "\u2713", ""}));
}

// Handles are taken before the press, so they point at elements that are then removed.
TEST_F(StandinAccessibility, RemovedElementAndItsContentsAnswerInvalidElement) {
  AXRef close = handle_to(close_);
  AXRef label = handle_to(close_->children[0]);
  AXRef menu_bar = handle_to(menu_bar_);
  ASSERT_EQ(perform(close.get(), "AXPress"), kAXErrorSuccess);

  const std::vector<AXError> gone(6, kAXErrorInvalidUIElement);
  // After the press, Close and its label answer kAXErrorInvalidUIElement to all six calls, while
  // the menu bar keeps only Wrap.
  EXPECT_EQ(every_call_on(close.get()), gone);
  EXPECT_EQ(every_call_on(label.get()), gone);
  Read children = read(menu_bar.get(), "AXChildren");
  EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(children.value.get())), 1);
}

// Application handles resolve by pid on each call, while element handles refer to their element.
TEST_F(StandinAccessibility, ReplacedDesktopInvalidatesElementsButNotTheApplication) {
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  AXRef draft = handle_to(draft_);
  App renewed;
  renewed.pid = 600;
  renewed.element = element({{"AXTitle", std::string("Notes 2")}});
  desktop().apps = {renewed};
  // The fixture's pointers would otherwise keep Draft and its children alive, and the old handle
  // would still resolve.
  draft_.reset();
  field_.reset();
  forms_.reset();

  EXPECT_EQ(read(draft.get(), "AXTitle").error, kAXErrorInvalidUIElement);
  EXPECT_EQ(text_of(read(app.get(), "AXTitle").value.get()), "Notes 2");
}

// Each call counts once, AXIsProcessTrusted included even though it takes no element: four calls,
// four counts.
TEST_F(StandinAccessibility, EveryElementCallIsCounted) {
  AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
  const uint64_t before = call_counts().ax_calls;
  CGWindowID number = 0;
  CFRef<CFArrayRef> names;
  (void)read(app.get(), "AXTitle");
  (void)AXUIElementCopyAttributeNames(app.get(), names.out());
  (void)_AXUIElementGetWindow(app.get(), &number);
  (void)AXIsProcessTrusted();
  EXPECT_EQ(call_counts().ax_calls - before, 4u);
}

// The activation sequence on a desktop described in the file format: the loader's defaults
// (AXMinimized settable where present, window numbers, the application's AXFrontmost) are
// what the writes and actions rely on.
TEST(StandinAccessibilityFile, ActivationSequenceOnALoadedDesktop) {
  reset_desktop();
  // Window 90 of pid 700 lies in front of Notes' window 41, which is off screen and minimized.
  load_desktop_json(nlohmann::json::parse(R"({
    "windows": [{"number": 90, "pid": 700, "layer": 0, "x": 0, "y": 0, "width": 10, "height": 10},
                {"number": 41, "pid": 600, "layer": 0, "x": 0, "y": 0, "width": 10, "height": 10,
                 "on_screen": false}],
    "apps": [{"pid": 600, "title": "Notes",
              "windows": [{"number": 41, "element": {"role": "AXWindow", "title": "Draft",
                                                     "minimized": true, "actions": ["AXRaise"]}}]},
             {"pid": 700, "title": "Other", "windows": []}]
  })"));
  const long before = live_objects();
  {
    AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
    // Reads false because Notes' only window is off screen behind another application's window.
    EXPECT_EQ(read(app.get(), "AXFrontmost").value.get(), kCFBooleanFalse);
    Read windows = read(app.get(), "AXWindows");
    ASSERT_EQ(windows.error, kAXErrorSuccess);
    auto draft = static_cast<AXUIElementRef>(
        CFArrayGetValueAtIndex(static_cast<CFArrayRef>(windows.value.get()), 0));
    CGWindowID number = 0;
    ASSERT_EQ(_AXUIElementGetWindow(draft, &number), kAXErrorSuccess);
    EXPECT_EQ(number, 41u);

    // Un-minimize, raise, then bring the application forward. Each step relies on a default the
    // loader supplied.
    EXPECT_EQ(write(draft, "AXMinimized", kCFBooleanFalse), kAXErrorSuccess);
    EXPECT_EQ(perform(draft, "AXRaise"), kAXErrorSuccess);
    EXPECT_EQ(write(app.get(), "AXFrontmost", kCFBooleanTrue), kAXErrorSuccess);
    // 41 is now first in the list and on screen, ahead of window 90.
    EXPECT_EQ(window_order(), (std::vector<uint32_t>{41, 90}));
    EXPECT_TRUE(desktop().windows[0].on_screen);
    EXPECT_EQ(read(app.get(), "AXFrontmost").value.get(), kCFBooleanTrue);
    // A loaded window's parent is the application element, titled from the application's "title".
    Read parent = read(draft, "AXParent");
    EXPECT_EQ(text_of(read(static_cast<AXUIElementRef>(parent.value.get()), "AXTitle").value.get()),
              "Notes");
  }
  EXPECT_EQ(live_objects(), before);
}

// How many children AXChildren reads of `element`.
std::size_t child_count(AXUIElementRef element) {
  Read children = read(element, "AXChildren");
  EXPECT_EQ(children.error, kAXErrorSuccess);
  // Guards against a missing array so a failed read counts as no children rather than crashing.
  return children.value ? static_cast<std::size_t>(
                              CFArrayGetCount(static_cast<CFArrayRef>(children.value.get())))
                        : 0;
}

// The first child of the application's first window.
AXRef first_of_window(AXUIElementRef app) {
  Read windows = read(app, "AXWindows");
  auto window = static_cast<AXUIElementRef>(
      CFArrayGetValueAtIndex(static_cast<CFArrayRef>(windows.value.get()), 0));
  Read children = read(window, "AXChildren");
  return AXRef::retain(static_cast<AXUIElementRef>(
      CFArrayGetValueAtIndex(static_cast<CFArrayRef>(children.value.get()), 0)));
}

// Web content is built a while after a switch is first written on, on the stand-in clock,
// and torn down when both are off again; other elements keep their children throughout.
TEST(StandinAccessibilityFile, WebContentIsBuiltAfterTheSwitchesGoOn) {
  reset_desktop();
  // accessibility_build_ms 300 is the delay between a switch going on and the web area's children
  // existing.
  load_desktop_json(nlohmann::json::parse(R"({
    "apps": [{"pid": 600, "manual_accessibility": false, "enhanced_user_interface": false,
              "accessibility_build_ms": 300,
              "windows": [{"number": 41, "element": {"role": "AXWindow", "children": [
                {"role": "AXWebArea", "children": [{"role": "AXButton", "title": "Go"}]}]}}]}]
  })"));
  const long before = live_objects();
  {
    AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
    AXRef web_area = first_of_window(app.get());
    // No switch has been written yet, so waiting 1000 ms builds nothing.
    EXPECT_EQ(child_count(web_area.get()), 0u);  // never switched on
    advance_clock_ms(1000);
    EXPECT_EQ(child_count(web_area.get()), 0u);

    // The build's 300 ms count from this write.
    ASSERT_EQ(write(app.get(), "AXManualAccessibility", kCFBooleanTrue), kAXErrorSuccess);
    advance_clock_ms(299);
    EXPECT_EQ(child_count(web_area.get()), 0u);
    // The second switch does not start the build again.
    ASSERT_EQ(write(app.get(), "AXEnhancedUserInterface", kCFBooleanTrue), kAXErrorSuccess);
    // 299 + 1 = 300 ms after the first write the button appears, so the second write at 299 ms did
    // not restart the count.
    advance_clock_ms(1);
    EXPECT_EQ(child_count(web_area.get()), 1u);

    // One switch off keeps the content; both off tear it down until a switch goes on anew.
    for (const char* name : {"AXEnhancedUserInterface", "AXManualAccessibility"}) {
      // Checked before each write, so this also checks that one switch turned off keeps the
      // content.
      EXPECT_EQ(child_count(web_area.get()), 1u) << name;
      ASSERT_EQ(write(app.get(), name, kCFBooleanFalse), kAXErrorSuccess);
    }
    // Both switches are off now, and the content is gone.
    EXPECT_EQ(child_count(web_area.get()), 0u);
    ASSERT_EQ(write(app.get(), "AXEnhancedUserInterface", kCFBooleanTrue), kAXErrorSuccess);
    // A switch on anew restarts the full 300 ms wait, so nothing appears yet.
    EXPECT_EQ(child_count(web_area.get()), 0u);
    advance_clock_ms(300);
    EXPECT_EQ(child_count(web_area.get()), 1u);
  }
  EXPECT_EQ(live_objects(), before);
}

// A press that runs a modal loop takes effect, answers kAXErrorCannotComplete once the
// handle's messaging timeout has passed, and leaves the application answering.
TEST(StandinAccessibilityFile, PressThatRunsAModalAnswersAtTheTimeout) {
  reset_desktop();
  load_desktop_json(nlohmann::json::parse(R"({
    "windows": [{"number": 41, "pid": 600, "x": 0, "y": 0, "width": 10, "height": 10},
                {"number": 42, "pid": 600, "x": 0, "y": 0, "width": 10, "height": 10}],
    "apps": [{"pid": 600, "windows": [{"number": 41, "element": {"role": "AXWindow", "children": [
      {"role": "AXPopUpButton", "title": "Size", "actions": ["AXPress"], "press_runs_modal": true,
       "on_press": {"raise_window": 42}}]}}]}]
  })"));
  const long before = live_objects();
  {
    std::vector<std::string> performed;
    set_action_hook([&](const ElementPtr&, const std::string& name) { performed.push_back(name); });
    AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
    AXRef pop_up = first_of_window(app.get());
    // The timeout is set on the pop-up's own handle, which is the one the press waits on.
    ASSERT_EQ(AXUIElementSetMessagingTimeout(pop_up.get(), 0.25f), kAXErrorSuccess);
    const uint64_t start = clock_offset_ns();
    // The press fails at exactly 0.25 s, yet the hook ran and window 42 came to the front.
    EXPECT_EQ(perform(pop_up.get(), "AXPress"), kAXErrorCannotComplete);
    EXPECT_EQ(clock_offset_ns() - start, 250'000'000ull);
    EXPECT_EQ(desktop().windows.front().number, 42u);  // the press took effect
    EXPECT_EQ(performed, std::vector<std::string>{"AXPress"});
    // The next call answers at once: the clock has not moved since the timeout.
    EXPECT_EQ(text_of(read(pop_up.get(), "AXTitle").value.get()), "Size");
    EXPECT_EQ(clock_offset_ns() - start, 250'000'000ull);
    // Cleared inside the block because the hook captures `performed` by reference, which dies at
    // the closing brace.
    set_action_hook(nullptr);
  }
  EXPECT_EQ(live_objects(), before);
}

// A container's children cost its application time per child answered: a whole read past
// the timeout fails at the timeout, batched or not; a count costs nothing, a range its size.
// Ranges answer what lies within the array and refuse what does not.
TEST(StandinAccessibilityFile, LargeContainersAnswerCountsAndRanges) {
  reset_desktop();
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < 20000; ++i) rows.push_back({{"role", "AXRow"}});
  // 50 µs per child answered: all 20000 rows would take 1 s, far past the 0.25 s timeout set
  // below.
  nlohmann::json table = {{"role", "AXTable"}, {"title", "T"}, {"children_cost_us", 50}};
  table["children"] = std::move(rows);
  load_desktop_json({{"apps", {{{"pid", 600}, {"windows", {{{"number", 41},
      {"element", {{"role", "AXWindow"}, {"children", {table}}}}}}}}}}});
  const long before = live_objects();
  {
    AXRef app = AXRef::adopt(AXUIElementCreateApplication(600));
    AXRef table_ref = first_of_window(app.get());
    ASSERT_EQ(AXUIElementSetMessagingTimeout(table_ref.get(), 0.25f), kAXErrorSuccess);
    const auto children = cf_string("AXChildren");

    uint64_t start = clock_offset_ns();
    // The plain read and the batch each fail at the timeout: 2 × 0.25 s.
    EXPECT_EQ(read(table_ref.get(), "AXChildren").error, kAXErrorCannotComplete);
    CFRef<CFArrayRef> batch;
    const auto title = cf_string("AXTitle");
    const void* names[] = {title.get(), children.get()};
    const auto name_array = CFRef<CFArrayRef>::adopt(
        CFArrayCreate(kCFAllocatorDefault, names, 2, &kCFTypeArrayCallBacks));
    EXPECT_EQ(AXUIElementCopyMultipleAttributeValues(table_ref.get(), name_array.get(), 0,
                                                     batch.out()),
              kAXErrorCannotComplete);
    EXPECT_EQ(clock_offset_ns() - start, 2 * 250'000'000ull);

    start = clock_offset_ns();
    CFIndex count = 0;
    // A count answers without handing over children, so it costs no time.
    EXPECT_EQ(AXUIElementGetAttributeValueCount(table_ref.get(), children.get(), &count),
              kAXErrorSuccess);
    EXPECT_EQ(count, 20000);
    EXPECT_EQ(clock_offset_ns() - start, 0u);
    EXPECT_EQ(text_of(read(table_ref.get(), "AXTitle").value.get()), "T");  // still answering

    struct Range {
      CFIndex index, max;
      AXError error;
      CFIndex answered;
    };
    // 19990+100 answers the 10 rows that remain. 4999 × 50 µs = 249.95 ms is within the timeout,
    // while 5001 × 50 µs = 250.05 ms passes it and fails. A negative start, a start at the count,
    // and a zero maximum are illegal.
    for (const Range& r : {Range{0, 100, kAXErrorSuccess, 100}, Range{19990, 100, kAXErrorSuccess, 10},
                           Range{0, 4999, kAXErrorSuccess, 4999}, Range{0, 5001, kAXErrorCannotComplete, 0},
                           Range{-1, 1, kAXErrorIllegalArgument, 0}, Range{20000, 1, kAXErrorIllegalArgument, 0},
                           Range{0, 0, kAXErrorIllegalArgument, 0}}) {
      start = clock_offset_ns();
      CFRef<CFArrayRef> values;
      EXPECT_EQ(AXUIElementCopyAttributeValues(table_ref.get(), children.get(), r.index, r.max,
                                               values.out()),
                r.error)
          << r.index << "+" << r.max;
      EXPECT_EQ(values ? CFArrayGetCount(values.get()) : 0, r.answered) << r.index << "+" << r.max;
      // A failure costs the whole timeout. A success costs 50,000 ns per row answered, and an
      // illegal range answers none and costs nothing.
      const uint64_t cost = r.error == kAXErrorCannotComplete ? 250'000'000ull
                                                              : static_cast<uint64_t>(r.answered) * 50'000;
      EXPECT_EQ(clock_offset_ns() - start, cost) << r.index << "+" << r.max;
    }
    CFRef<CFArrayRef> not_array;
    // A ranged read of an attribute that is not an array is illegal.
    EXPECT_EQ(AXUIElementCopyAttributeValues(table_ref.get(), cf_string("AXTitle").get(), 0, 1,
                                             not_array.out()),
              kAXErrorIllegalArgument);
  }
  EXPECT_EQ(live_objects(), before);
}

TEST(StandinAXValue, HoldsPointsSizesAndRectangles) {
  const long before = live_objects();
  const CGPoint point{1.5, -2};
  const CGSize size{3, 4};
  const CGRect rect{{5, 6}, {7, 8}};
  struct Case {
    AXValueType type;
    const void* data;
    size_t bytes;
  } cases[] = {{kAXValueTypeCGPoint, &point, sizeof point},
               {kAXValueTypeCGSize, &size, sizeof size},
               {kAXValueTypeCGRect, &rect, sizeof rect}};
  for (const Case& c : cases) {
    CFRef<AXValueRef> value = CFRef<AXValueRef>::adopt(AXValueCreate(c.type, c.data));
    ASSERT_TRUE(value);
    EXPECT_EQ(CFGetTypeID(value.get()), AXValueGetTypeID());
    EXPECT_EQ(AXValueGetType(value.get()), c.type);
    // A CGRect is big enough to hold any of the three types, and memcmp compares only the case's
    // own bytes.
    CGRect back{};
    ASSERT_TRUE(AXValueGetValue(value.get(), c.type, &back));
    EXPECT_EQ(std::memcmp(&back, c.data, c.bytes), 0);
    // Unboxing under any other type tag fails.
    for (AXValueType other : {kAXValueTypeCGPoint, kAXValueTypeCGSize, kAXValueTypeCGRect}) {
      if (other != c.type) {
        EXPECT_FALSE(AXValueGetValue(value.get(), other, &back));
      }
    }
  }
  {
    // Boxes an AXError the way batched reads fill their failed slots.
    const AXError error = kAXErrorNoValue;
    CFRef<AXValueRef> boxed = CFRef<AXValueRef>::adopt(AXValueCreate(kAXValueTypeAXError, &error));
    ASSERT_TRUE(boxed);
    AXError back = kAXErrorSuccess;
    ASSERT_TRUE(AXValueGetValue(boxed.get(), kAXValueTypeAXError, &back));
    EXPECT_EQ(back, kAXErrorNoValue);
    CGRect not_an_error{};
    EXPECT_FALSE(AXValueGetValue(boxed.get(), kAXValueTypeCGRect, &not_an_error));
  }
  // CFRange is not one of the types handled here: creating one answers null, and nothing is
  // allocated.
  CFRange range{0, 1};
  EXPECT_EQ(AXValueCreate(kAXValueTypeCFRange, &range), nullptr);
  EXPECT_EQ(live_objects(), before);
}

}  // namespace
