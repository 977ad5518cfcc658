// The stand-in Quartz events: what each kind of event records, the log of posted events (in
// memory while recording, and as JSON lines in the file, byte for byte), the pointer that a
// mouse-moved event moves (late, on demand), the window a wheel event goes to, the post hook,
// and event creation failing on demand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/macos/cf_ref.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"

namespace {

using qf::CFRef;
using namespace standin;

using EventRef = CFRef<CGEventRef>;

class StandinEventLog : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_desktop();
    base_ = live_objects();
    desktop().pointer = CGPointMake(10, 20.5);
  }
  void TearDown() override {
    unsetenv("QUILLFERN_STANDIN_EVENTS");
    if (!log_path_.empty()) std::remove(log_path_.c_str());
    EXPECT_EQ(live_objects(), base_) << "a CF object was not released";
  }

  // A fresh source per event, released once the event exists, as quillfern does.
  static EventRef mouse(CGEventType type, CGPoint at, CGMouseButton button) {
    auto source = CFRef<CGEventSourceRef>::adopt(CGEventSourceCreate(kCGEventSourceStateHIDSystemState));
    return EventRef::adopt(CGEventCreateMouseEvent(source.get(), type, at, button));
  }
  static EventRef key(CGKeyCode code, bool down) {
    auto source = CFRef<CGEventSourceRef>::adopt(CGEventSourceCreate(kCGEventSourceStateHIDSystemState));
    return EventRef::adopt(CGEventCreateKeyboardEvent(source.get(), code, down));
  }
  static EventRef scroll(int32_t first, int32_t second) {
    auto source = CFRef<CGEventSourceRef>::adopt(CGEventSourceCreate(kCGEventSourceStateHIDSystemState));
    return EventRef::adopt(CGEventCreateScrollWheelEvent(source.get(), kCGScrollEventUnitLine, 2,
                                                          first, second));
  }

  void log_to_file() {
    char path[] = "/tmp/standin_events_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    log_path_ = path;
    setenv("QUILLFERN_STANDIN_EVENTS", path, 1);
  }
  std::vector<std::string> file_lines() const {
    std::ifstream in(log_path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  long base_ = 0;
  std::string log_path_;
};

TEST_F(StandinEventLog, PostedEventsAreLoggedInOrderWithTheirMembers) {
  log_to_file();
  {
    auto move = mouse(kCGEventMouseMoved, CGPointMake(300, 200.5), kCGMouseButtonLeft);
    CGEventPost(kCGHIDEventTap, move.get());
  }
  EXPECT_EQ(desktop().pointer.x, 300) << "a mouse-moved event moves the pointer";
  EXPECT_EQ(desktop().pointer.y, 200.5);
  {
    // The button argument counts only for "other" buttons, as on a Mac.
    auto down = mouse(kCGEventRightMouseDown, CGPointMake(300, 200.5), kCGMouseButtonLeft);
    CGEventPost(kCGHIDEventTap, down.get());
    auto other = mouse(kCGEventOtherMouseUp, CGPointMake(1, 2), kCGMouseButtonCenter);
    CGEventSetFlags(other.get(), kCGEventFlagMaskCommand);
    CGEventPost(kCGHIDEventTap, other.get());
  }
  EXPECT_EQ(desktop().pointer.x, 300) << "other mouse events leave the pointer alone";
  {
    auto typed = key(0, true);
    const std::u16string text = u"é😀";
    CGEventKeyboardSetUnicodeString(typed.get(), text.size(),
                                    reinterpret_cast<const UniChar*>(text.data()));
    CGEventSetFlags(typed.get(), kCGEventFlagMaskShift);
    CGEventPostToPid(600, typed.get());
    CGEventPostToPid(600, key(0, false).get());
  }
  {
    auto wheel = scroll(-3, 1);
    CGEventSetLocation(wheel.get(), CGPointMake(50, 60));
    CGEventPost(kCGHIDEventTap, wheel.get());
  }

  const std::vector<std::string> expected = {
      R"({"seq":1,"type":5,"to":"hid","x":300.0,"y":200.5,"button":0,"flags":0})",
      R"({"seq":2,"type":3,"to":"hid","x":300.0,"y":200.5,"button":1,"flags":0})",
      R"({"seq":3,"type":26,"to":"hid","x":1.0,"y":2.0,"button":2,"flags":1048576})",
      R"({"seq":4,"type":10,"to":600,"x":300.0,"y":200.5,"flags":131072,"keycode":0,"text":"é😀"})",
      R"({"seq":5,"type":11,"to":600,"x":300.0,"y":200.5,"flags":0,"keycode":0})",
      // A wheel event acts where the pointer is, whatever location it was given.
      R"({"seq":6,"type":22,"to":"hid","x":300.0,"y":200.5,"flags":0,"wheel":[-3,1]})",
  };
  EXPECT_EQ(file_lines(), expected);

  const auto& events = posted_events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[3].to_pid, 600);
  EXPECT_EQ(events[3].text, "é😀");
  EXPECT_FALSE(events[4].text.has_value()) << "no unicode string was set";
  EXPECT_EQ(event_json(events[5]), nlohmann::json::parse(expected[5]));
  EXPECT_EQ(call_counts().events_posted, 6u);
}

TEST_F(StandinEventLog, WheelEventsGoToTheWindowUnderThePointer) {
  desktop().windows = {{7, 600, 3, 0, 0, 100, 100, false},  // off screen: receives nothing
                       {8, 600, 3, 50, 50, 100, 100},       // a panel over the window
                       {9, 600, 0, 0, 0, 400, 400}};
  struct Case {
    CGPoint pointer;
    const char* line;
  };
  const Case cases[] = {
      {{20, 20}, R"({"seq":1,"type":22,"to":"hid","x":20.0,"y":20.0,"flags":0,"wheel":[1,0],"window":9})"},
      {{60, 60}, R"({"seq":2,"type":22,"to":"hid","x":60.0,"y":60.0,"flags":0,"wheel":[1,0],"window":8})"},
      {{400, 10}, R"({"seq":3,"type":22,"to":"hid","x":400.0,"y":10.0,"flags":0,"wheel":[1,0]})"},
  };
  for (const Case& c : cases) {
    desktop().pointer = c.pointer;
    auto wheel = scroll(1, 0);
    CGEventSetLocation(wheel.get(), CGPointMake(60, 60));  // the location does not steer it
    CGEventPost(kCGHIDEventTap, wheel.get());
    EXPECT_EQ(event_json(posted_events().back()), nlohmann::json::parse(c.line));
  }
}

// A Mac shows a posted move in the location a program reads a little later: with
// pointer_lag_reads the move lands after that many reads (CGEventCreate).
TEST_F(StandinEventLog, AMoveLandsAfterTheGivenNumberOfReads) {
  load_desktop_json({{"pointer_lag_reads", 2}});
  const auto read_x = [] { return CGEventGetLocation(EventRef::adopt(CGEventCreate(nullptr)).get()).x; };
  CGEventPost(kCGHIDEventTap, mouse(kCGEventMouseMoved, CGPointMake(70, 80), kCGMouseButtonLeft).get());
  EXPECT_EQ(CGEventGetLocation(key(4, true).get()).x, 10) << "other events are no reads";
  EXPECT_EQ(read_x(), 10);
  EXPECT_EQ(read_x(), 10);
  EXPECT_EQ(read_x(), 70);
  EXPECT_EQ(desktop().pointer.y, 80);

  // A reload without a pointer keeps a move that is on its way.
  CGEventPost(kCGHIDEventTap, mouse(kCGEventMouseMoved, CGPointMake(90, 80), kCGMouseButtonLeft).get());
  EXPECT_EQ(read_x(), 70);
  load_desktop_json({{"pointer_lag_reads", 2}});
  EXPECT_EQ(read_x(), 70);
  EXPECT_EQ(read_x(), 90);
}

// The quillfern binary never turns recording on: events go to the file only, numbered as
// ever, and memory stays flat however many are posted.
TEST_F(StandinEventLog, WithoutRecordingEventsGoOnlyToTheFile) {
  log_to_file();
  set_event_recording(false);
  for (int i = 0; i < 3; ++i) CGEventPostToPid(600, key(0, true).get());
  EXPECT_TRUE(posted_events().empty());
  EXPECT_EQ(file_lines().size(), 3u);
  EXPECT_EQ(file_lines().back().rfind(R"({"seq":3,)", 0), 0u) << file_lines().back();

  set_event_recording(true);
  CGEventPostToPid(600, key(0, true).get());
  ASSERT_EQ(posted_events().size(), 1u);
  EXPECT_EQ(posted_events().front().seq, 4u);
}

TEST_F(StandinEventLog, NewEventsSitAtThePointer) {
  auto plain = EventRef::adopt(CGEventCreate(nullptr));
  const CGPoint at = CGEventGetLocation(plain.get());
  EXPECT_EQ(at.x, 10);
  EXPECT_EQ(at.y, 20.5);
  const CGPoint key_at = CGEventGetLocation(key(4, true).get());
  EXPECT_EQ(key_at.x, 10);
  EXPECT_EQ(CGEventGetLocation(scroll(1, 0).get()).y, 20.5);
}

TEST_F(StandinEventLog, PostHookSeesTheLoggedEventAndTheMovedPointer) {
  std::vector<std::pair<uint64_t, double>> seen;
  set_post_hook([&](const PostedEvent& event) {
    EXPECT_EQ(posted_events().back().seq, event.seq);
    seen.emplace_back(event.seq, desktop().pointer.x);
    desktop().windows.clear();  // a test may change the desktop between events
  });
  CGEventPost(kCGHIDEventTap, mouse(kCGEventMouseMoved, CGPointMake(70, 80), kCGMouseButtonLeft).get());
  CGEventPost(kCGHIDEventTap, mouse(kCGEventLeftMouseDown, CGPointMake(70, 80), kCGMouseButtonLeft).get());
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, double>>{{1, 70}, {2, 70}}));
}

TEST_F(StandinEventLog, CreationFailsOnDemand) {
  desktop().faults.event_source = true;
  EXPECT_EQ(CGEventSourceCreate(kCGEventSourceStateHIDSystemState), nullptr);
  desktop().faults = Faults{};
  desktop().faults.event = true;
  EXPECT_FALSE(mouse(kCGEventMouseMoved, CGPointMake(1, 1), kCGMouseButtonLeft));
  EXPECT_FALSE(key(0, true));
  EXPECT_FALSE(scroll(1, 0));
  EXPECT_FALSE(EventRef::adopt(CGEventCreate(nullptr)));
  EXPECT_TRUE(posted_events().empty());
}

}  // namespace
