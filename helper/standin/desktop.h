// The simulated desktop behind the stand-in frameworks, and the C++ interface through which
// tests build it, watch it and change it. Only the stand-in and tests include this header;
// product code sees nothing but frameworks.h.
//
// The desktop is one process-wide value. It starts as the embedded demo desktop, or as the
// file named by QUILLFERN_STANDIN_DESKTOP (re-read before every platform call when its inode,
// size or modification time changed). Tests replace it with load_desktop_json() or edit
// desktop() directly. Every posted event is kept in the event log (and appended to the file
// named by QUILLFERN_STANDIN_EVENTS). The JSON forms are those of docs/standin-desktop.md.
//
// Not thread-safe: quillfern is single-threaded and so are the tests that drive it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/frameworks.h"

namespace standin {

// ---------------------------------------------------------------- model
// A session flag is stored as a boolean or a number, like the real dictionary's values.
using FlagValue = std::variant<bool, int64_t, double>;

struct SessionState {
  std::optional<FlagValue> locked;      // "CGSSessionScreenIsLocked"; nullopt: key absent
  std::optional<FlagValue> on_console;  // "kCGSSessionOnConsoleKey"; nullopt: key absent
};

struct Display {
  CGDirectDisplayID id = 1;
  double x = 0, y = 0, width = 0, height = 0;  // global points; may be fractional or NaN
};

struct Process {
  int32_t pid = 0;
  int32_t ppid = 0;
  uint64_t start_us = 0;
  bool other_user = false;  // runs as another user: proc_pidinfo refuses it, sysctl does not
};

// One window of the window server, front to back in Desktop::windows.
struct Window {
  uint32_t number = 0;
  int32_t pid = 0;
  int32_t layer = 0;
  double x = 0, y = 0, width = 0, height = 0;
  bool on_screen = true;  // false: listed only for kCGWindowListOptionAll
};

struct Element;
using ElementPtr = std::shared_ptr<Element>;

struct AttributedText {
  std::string text;
  bool operator==(const AttributedText&) const = default;
};
// An attribute that is listed among the names but has no readable value.
struct Unreadable {
  bool operator==(const Unreadable&) const = default;
};

// The value forms an attribute may take.
using AttributeValue = std::variant<std::string, AttributedText, int64_t, double, bool,
                                    CGPoint, CGSize, CGRect, ElementPtr,
                                    std::vector<ElementPtr>, Unreadable>;

struct OnPress {
  bool toggle_mark = false;
  bool remove = false;                   // the element disappears from its parent
  std::optional<uint32_t> raise_window;  // brings that window to the front
};

// An accessibility element. AXChildren and AXParent come from `children` and `parent`;
// every other attribute lives in `attributes` (AXRole, AXTitle, AXFrame, ...), in name order.
struct Element {
  std::map<std::string, AttributeValue> attributes;
  std::vector<std::string> actions;               // in order
  std::set<std::string> settable;                 // attribute names that accept writes
  std::map<std::string, AXError> errors;          // attribute or action name -> error answered
  std::set<std::string> null_attributes;          // unsupported, given as kCFNull in batched reads
  OnPress on_press;
  // A press opens a menu or runs a modal loop: it takes effect, but its reply waits for the
  // loop, so the call answers kAXErrorCannotComplete once the messaging timeout has passed.
  bool press_runs_modal = false;
  // What answering with this element's children costs the application, per child returned.
  uint64_t children_cost_us = 0;
  std::vector<ElementPtr> children;
  std::weak_ptr<Element> parent;
  int32_t pid = 0;                                // owning application
  std::optional<uint32_t> window_number;          // for window elements: _AXUIElementGetWindow
};

struct AppWindow {
  uint32_t number = 0;  // the window server's number that _AXUIElementGetWindow reports
  ElementPtr element;
};

struct App {
  int32_t pid = 0;
  ElementPtr element;  // the application element (AXTitle, AXFrontmost, ... in attributes)
  ElementPtr menu_bar;
  std::vector<AppWindow> windows;  // AXWindows order
  std::optional<uint32_t> focused_window;
  bool timeout = false;      // every call on the app and its elements times out
  bool unreachable = false;  // nobody answers: every call on its elements fails
  uint64_t round_trip_us = 0;  // how long each call that reaches the app takes to answer
  // Web content (the children of AXWebArea elements) is built this many ms after either
  // accessibility switch is first written true, and torn down when both are written false
  // again; nullopt: always there.
  std::optional<uint64_t> accessibility_build_ms;
  std::optional<uint64_t> switched_on_at_ns;  // uptime of that first write; nullopt: off
};

struct Faults {
  bool event_source = false;        // CGEventSourceCreate gives NULL
  bool event = false;               // every CGEventCreate... gives NULL
  bool window_list = false;         // CGWindowListCopyWindowInfo gives NULL
  bool display_list = false;        // CGGetActiveDisplayList returns an error
  bool display_count_zero = false;  // CGGetActiveDisplayList reports 0 displays
  bool system_wide = false;         // the system-wide element refuses its messaging timeout
  bool session_copy = false;        // CGSessionCopyCurrentDictionary gives NULL
  bool process_sysctl = false;      // sysctl refuses every process record (EPERM)
  bool random_bytes = false;        // CCRandomGenerateBytes fails (C++ only, not in the file)
};

struct Desktop {
  bool trusted = true;
  std::optional<SessionState> session = SessionState{};  // nullopt: no session dictionary
  uint64_t clock_advance_ms = 0;
  CGPoint pointer{0, 0};
  // A posted move lands only after this many reads of the pointer location (CGEventCreate),
  // as the window server applies a move a little after CGEventPost returns. 0: at once.
  uint32_t pointer_lag_reads = 0;
  std::optional<CGPoint> pointer_pending;  // a move still on its way
  uint32_t pointer_reads_left = 0;         // reads that still see the old location
  std::vector<Display> displays;
  std::vector<Process> processes;
  std::vector<Window> windows;  // front to back
  std::vector<App> apps;
  Faults faults;
};

// ---------------------------------------------------------------- access for tests
Desktop& desktop();

// Replaces the desktop with the one described (the file format of docs/standin-desktop.md).
// Throws std::invalid_argument with a clear message on an unknown member or a bad value;
// the previous desktop then stays in place.
void load_desktop_json(const nlohmann::json& description);
// The embedded demo desktop that the Linux quillfern binary uses when no file is named.
const nlohmann::json& demo_desktop_json();
// An empty, trusted, unlocked desktop with one 1440x900 display; clears the event log, the
// hooks, the call counters and the global messaging timeout, turns event recording on, and
// turns the virtual clock on (pauses and round trips advance it at once).
void reset_desktop();

// Finds an element by a walk of its own attributes (first match, depth first over every app's
// menu bar and windows), for tests that poke at one element.
ElementPtr find_element(const std::function<bool(const Element&)>& predicate);
ElementPtr find_element_titled(const std::string& title);

// ---------------------------------------------------------------- event log
// Every posted event goes to the file named by QUILLFERN_STANDIN_EVENTS. In memory the events
// are kept only while recording is on: reset_desktop turns it on for tests, and the quillfern
// binary, which never reads them, keeps none, so a long run stays flat.
struct PostedEvent {
  uint64_t seq = 0;
  CGEventType type = kCGEventNull;
  std::optional<pid_t> to_pid;  // absent: the HID event tap
  double x = 0, y = 0;
  std::optional<int64_t> button;   // mouse events
  CGEventFlags flags = 0;
  std::optional<int64_t> keycode;  // keyboard events
  std::optional<std::string> text; // keyboard events with a unicode string
  std::optional<std::array<int32_t, 2>> wheel;  // scroll-wheel events
  std::optional<uint32_t> window;  // the window a wheel event at the HID tap went to
};

const std::vector<PostedEvent>& posted_events();
// Forgets the kept events and starts numbering again at 1; recording stays as it was.
void clear_posted_events();
void set_event_recording(bool on);
nlohmann::json event_json(const PostedEvent& event);  // one line of the event log

// Runs after an event is posted (and logged): a test may change the desktop here, for
// example to move the foreground between a press and its release.
void set_post_hook(std::function<void(const PostedEvent&)> hook);
// Runs after an accessibility action is performed on an element (after its built-in
// behaviour), or an attribute written.
void set_action_hook(std::function<void(const ElementPtr&, const std::string& name)> hook);

// ---------------------------------------------------------------- object accounting
// CF objects (strings, numbers, arrays, dictionaries, AX elements and values, events, event
// sources) currently alive, not counting immortal constants. A double release aborts loudly.
long live_objects();

// How many times each platform call family ran, for tests and benchmarks of the cost model.
struct CallCounts {
  uint64_t window_list = 0;   // CGWindowListCopyWindowInfo
  uint64_t display_list = 0;  // CGGetActiveDisplayList
  uint64_t proc_pidinfo = 0;
  uint64_t sysctl = 0;
  uint64_t ax_calls = 0;      // every AXUIElement... call
  // The AX calls that message another application, each one round trip whether it asks for
  // one attribute or many: every call on an element but the local ones (creating handles,
  // setting a messaging timeout, AXUIElementGetPid, AXIsProcessTrusted, AXValue...).
  uint64_t ax_round_trips = 0;
  uint64_t events_posted = 0;
};
CallCounts& call_counts();

// ---------------------------------------------------------------- clock
// CLOCK_UPTIME_RAW reads the system's monotonic clock plus an offset that only grows. With the
// virtual clock on, nanosleep advances the offset instead of sleeping.
void advance_clock_ms(uint64_t ms);
void set_virtual_clock(bool on);
uint64_t clock_offset_ns();

}  // namespace standin
