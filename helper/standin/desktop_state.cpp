// The one process-wide desktop, its lazy start (the demo desktop, or the file named by
// QUILLFERN_STANDIN_DESKTOP), the reset that tests start from, the hooks and the call counters.
#include <utility>

#include "standin/accessibility_internal.h"
#include "standin/desktop.h"
#include "standin/desktop_file.h"
#include "standin/hooks.h"
#include "standin/uptime_clock.h"

namespace standin {
namespace {

struct Hooks {
  std::function<void(const PostedEvent&)> post;
  std::function<void(const ElementPtr&, const std::string&)> action;
};

Hooks& hooks() {
  static Hooks instance;
  return instance;
}

Desktop& storage() {
  static Desktop instance;
  return instance;
}

bool started = false;

Desktop blank_desktop() {
  Desktop blank;
  blank.displays.push_back(Display{1, 0, 0, 1440, 900});
  return blank;
}

}  // namespace

Desktop& desktop() {
  if (!started) {
    // Set first: loading the initial desktop reads desktop() (the pointer it keeps).
    started = true;
    storage() = blank_desktop();
    load_initial_desktop();
  }
  return storage();
}

void reset_desktop() {
  started = true;
  storage() = blank_desktop();
  clear_posted_events();
  set_event_recording(true);
  hooks() = Hooks{};
  call_counts() = CallCounts{};
  ax::global_messaging_timeout() = 0;
  forget_clock_advance();
  set_virtual_clock(true);
}

CallCounts& call_counts() {
  static CallCounts counts;
  return counts;
}

void set_post_hook(std::function<void(const PostedEvent&)> hook) { hooks().post = std::move(hook); }

void set_action_hook(std::function<void(const ElementPtr&, const std::string& name)> hook) {
  hooks().action = std::move(hook);
}

void run_post_hook(const PostedEvent& event) {
  if (hooks().post) hooks().post(event);
}

void run_action_hook(const ElementPtr& element, const std::string& name) {
  if (hooks().action) hooks().action(element, name);
}

}  // namespace standin
