// The stand-in window server list: which windows each option selects, in front-to-back
// order; the dictionary of each window as a Mac gives it; the failure on demand. Every test
// releases everything it obtained (checked in TearDown).
#include <gtest/gtest.h>

#include <vector>

#include "platform/macos/cf_ref.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"

namespace {

using qf::CFRef;
using namespace standin;

class StandinWindowServices : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_desktop();
    // The baseline is taken after the reset, so only objects the test itself makes can change the
    // count.
    base_ = live_objects();
    // Each entry is {number, pid, layer, x, y, width, height, on_screen}, listed front to back;
    // the window list reports rows in this vector's order.
    desktop().windows = {
        {3, 90, 24, 0, 0, 1440, 24, true},                           // menu bar strip
        {41, 600, 0, 100.5, 80.25, 800, 600, true},                   // front
        {52, 700, 0, 200, 150, 700, 500, false},                      // minimized
        {51, 700, 0, 420, 200, 900, 620, true},
        {7, 80, -2147483623, 0, 0, 1440, 900, true},                  // the desktop picture
    };
  }
  void TearDown() override { EXPECT_EQ(live_objects(), base_) << "a CF object was not released"; }

  // Copies the window list for `option` (and `relative`), reads each row's kCGWindowNumber as a
  // 64-bit integer and narrows it; adopting the copy releases it at return, which TearDown relies
  // on.
  static std::vector<uint32_t> numbers(CGWindowListOption option, CGWindowID relative = kCGNullWindowID) {
    auto list = CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(option, relative));
    std::vector<uint32_t> out;
    for (CFIndex i = 0; i < CFArrayGetCount(list.get()); ++i) {
      auto row = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list.get(), i));
      int64_t number = 0;
      CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(row, kCGWindowNumber)),
                       kCFNumberSInt64Type, &number);
      out.push_back(static_cast<uint32_t>(number));
    }
    return out;
  }

  // Live CF object count right after the reset in SetUp.
  long base_ = 0;
};

TEST_F(StandinWindowServices, OptionsSelectWindowsFrontToBack) {
  using V = std::vector<uint32_t>;
  // On-screen-only drops the minimized 52, and excluding desktop elements drops 7, the desktop
  // picture.
  EXPECT_EQ(numbers(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements),
            (V{3, 41, 51}));
  EXPECT_EQ(numbers(kCGWindowListOptionAll | kCGWindowListExcludeDesktopElements),
            (V{3, 41, 52, 51}));
  EXPECT_EQ(numbers(kCGWindowListOptionOnScreenOnly), (V{3, 41, 51, 7}));
  EXPECT_EQ(numbers(kCGWindowListOptionAll), (V{3, 41, 52, 51, 7}));
  // Below 41 gives the on-screen windows after 41 in the list, so the off-screen 52 is skipped;
  // above it with IncludingWindow gives 3 and 41 itself.
  EXPECT_EQ(numbers(kCGWindowListOptionOnScreenBelowWindow, 41), (V{51, 7}));
  EXPECT_EQ(numbers(kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionIncludingWindow, 41),
            (V{3, 41}));
  // Each call to numbers copies the list once: six calls.
  EXPECT_EQ(call_counts().window_list, 6u);
}

TEST_F(StandinWindowServices, RowsCarryNumbersBoundsAndOnScreenFlag) {
  auto list = CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(kCGWindowListOptionAll, kCGNullWindowID));
  ASSERT_EQ(CFArrayGetCount(list.get()), 5);
  // Rows follow list order: index 1 is window 41 and index 2 is the off-screen window 52.
  auto front = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list.get(), 1));
  auto hidden = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list.get(), 2));

  // The starting value -1 matches none of the expected numbers, so a value that cannot be read
  // also fails the comparison.
  const auto read_int = [](CFDictionaryRef row, CFStringRef key) {
    const void* value = CFDictionaryGetValue(row, key);
    EXPECT_NE(value, nullptr);
    EXPECT_EQ(CFGetTypeID(value), CFNumberGetTypeID());
    int64_t out = -1;
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &out));
    return out;
  };
  EXPECT_EQ(read_int(front, kCGWindowNumber), 41);
  EXPECT_EQ(read_int(front, kCGWindowOwnerPID), 600);
  EXPECT_EQ(read_int(front, kCGWindowLayer), 0);

  // The bounds are a nested dictionary; the origin 100.5, 80.25 shows that fractional values come
  // through unrounded.
  auto bounds = static_cast<CFDictionaryRef>(CFDictionaryGetValue(front, kCGWindowBounds));
  ASSERT_NE(bounds, nullptr);
  CGRect rect{};
  ASSERT_TRUE(CGRectMakeWithDictionaryRepresentation(bounds, &rect));
  EXPECT_EQ(rect.origin.x, 100.5);
  EXPECT_EQ(rect.origin.y, 80.25);
  EXPECT_EQ(rect.size.width, 800);
  EXPECT_EQ(rect.size.height, 600);

  // The flag is compared by identity with the shared CFBoolean constants.
  EXPECT_EQ(CFDictionaryGetValue(front, kCGWindowIsOnscreen), kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetValue(hidden, kCGWindowIsOnscreen), kCFBooleanFalse);

  // A dictionary without the four members is not a rectangle.
  EXPECT_FALSE(CGRectMakeWithDictionaryRepresentation(front, &rect));
  EXPECT_FALSE(CGRectMakeWithDictionaryRepresentation(nullptr, &rect));
}

TEST_F(StandinWindowServices, FaultGivesNull) {
  // With the fault set, the copy gives null but is still counted once.
  desktop().faults.window_list = true;
  EXPECT_EQ(CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID), nullptr);
  EXPECT_EQ(call_counts().window_list, 1u);
}

}  // namespace
