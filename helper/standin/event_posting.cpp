// Posting events: each posted event is numbered, kept in the in-memory log while recording
// is on (tests), appended to the file named by QUILLFERN_STANDIN_EVENTS as one JSON line
// (written with one write, so a reader never sees half a line), counted, and handed to the
// post hook. As on a Mac:
// - a mouse-moved (or dragged) event posted at the HID tap moves the pointer, before the hook
//   runs; with pointer_lag_reads the move lands only after that many reads of the location;
// - a scroll-wheel event posted at the HID tap goes to the window under the pointer, not to
//   the one at its location field: it is logged at the pointer's location, with that window
//   (the front-most on-screen window there, at any layer; none over the bare desktop).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "standin/cf_checked.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"
#include "standin/hooks.h"

using namespace standin;

namespace {

struct EventLog {
  std::vector<PostedEvent> events;
  uint64_t last_seq = 0;
  bool recording = false;
};

EventLog& log() {
  static EventLog instance;
  return instance;
}

// Members in the documented order of the log line; those that do not apply are left out.
template <typename Json>
Json event_object(const PostedEvent& e) {
  Json line;
  line["seq"] = e.seq;
  line["type"] = e.type;
  if (e.to_pid) {
    line["to"] = *e.to_pid;
  } else {
    line["to"] = "hid";
  }
  line["x"] = e.x;
  line["y"] = e.y;
  if (e.button) line["button"] = *e.button;
  line["flags"] = e.flags;
  if (e.keycode) line["keycode"] = *e.keycode;
  if (e.text) line["text"] = *e.text;
  if (e.wheel) line["wheel"] = {(*e.wheel)[0], (*e.wheel)[1]};
  if (e.window) line["window"] = *e.window;
  return line;
}

void append_to_file(const PostedEvent& event) {
  const char* path = std::getenv("QUILLFERN_STANDIN_EVENTS");
  if (path == nullptr || *path == '\0') return;
  const std::string line =
      event_object<nlohmann::ordered_json>(event).dump(-1, ' ', false,
                                                       nlohmann::json::error_handler_t::replace) +
      "\n";
  // Opened per event, so that a driver may truncate or replace the log between events.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
}

bool moves_pointer(CGEventType type) {
  return type == kCGEventMouseMoved || type == kCGEventLeftMouseDragged ||
         type == kCGEventRightMouseDragged || type == 27 /* other mouse dragged */;
}

void move_pointer(CGPoint to) {
  Desktop& d = desktop();
  if (d.pointer_lag_reads == 0) {
    d.pointer = to;
    d.pointer_pending.reset();
  } else {
    d.pointer_pending = to;
    d.pointer_reads_left = d.pointer_lag_reads;
  }
}

std::optional<uint32_t> window_under_pointer() {
  const CGPoint p = desktop().pointer;
  for (const Window& w : desktop().windows) {
    if (w.on_screen && w.x <= p.x && p.x < w.x + w.width && w.y <= p.y && p.y < w.y + w.height) {
      return w.number;
    }
  }
  return std::nullopt;
}

void post(CGEventRef ref, std::optional<pid_t> to_pid, const char* call) {
  refresh_desktop_from_file();
  PostedEvent event = checked_object<CGEventObject>(ref, CFKind::event, call)->event;
  event.seq = ++log().last_seq;
  event.to_pid = to_pid;
  if (!to_pid && event.type == kCGEventScrollWheel) {
    event.x = desktop().pointer.x;
    event.y = desktop().pointer.y;
    event.window = window_under_pointer();
  }
  if (log().recording) log().events.push_back(event);
  append_to_file(event);
  ++call_counts().events_posted;
  if (!to_pid && moves_pointer(event.type)) move_pointer(CGPointMake(event.x, event.y));
  run_post_hook(event);
}

}  // namespace

namespace standin {

const std::vector<PostedEvent>& posted_events() { return log().events; }

void clear_posted_events() {
  log().events.clear();
  log().last_seq = 0;
}

void set_event_recording(bool on) {
  log().recording = on;
  if (!on) log().events.clear();
}

void note_pointer_read() {
  Desktop& d = desktop();
  if (!d.pointer_pending) return;
  if (d.pointer_reads_left > 0) {
    --d.pointer_reads_left;
    return;
  }
  d.pointer = *d.pointer_pending;
  d.pointer_pending.reset();
}

nlohmann::json event_json(const PostedEvent& event) { return event_object<nlohmann::json>(event); }

}  // namespace standin

extern "C" {

// Every tap delivers into the one simulated event stream; the log names it "hid".
void CGEventPost(CGEventTapLocation, CGEventRef event) { post(event, std::nullopt, "CGEventPost"); }

void CGEventPostToPid(pid_t pid, CGEventRef event) { post(event, pid, "CGEventPostToPid"); }

}  // extern "C"
