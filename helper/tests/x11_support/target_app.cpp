/*
 * Launches the GTK target at a requested position and waits for it in stages: its "ready" line,
 * the "place:" lines read along the way, its window found by pid, and that window becoming active.
 * Each stage that times out returns early, leaving window_ at 0 or active_ false for ok() to
 * report.
 */
#include "x11_support/target_app.h"

#include <sstream>

namespace qf::test::x11 {

using namespace std::chrono_literals;

TargetApp::TargetApp(PrivateDesktop& desktop, int x, int y, const std::string& title)
    : desktop_(desktop),
      process_(desktop.launch(
          {QF_GTK_TARGET, "--title", title, "--at", std::to_string(x), std::to_string(y)})) {
  if (!process_->wait_for_line("ready", 10s)) return;
  // lines() holds every line read so far, the ready line included.
  for (const std::string& line : process_->lines()) {
    std::istringstream fields(line);
    std::string tag, name;
    Rectangle area;
    // Only lines of the form "place: NAME X Y W H" parse; others fail the check and are skipped.
    if (fields >> tag >> name >> area.x >> area.y >> area.width >> area.height &&
        tag == "place:") {
      places_[name] = area;
    }
  }
  auto window = wait_for_window_of(desktop.display(), process_->pid(), 10s);
  if (!window) return;
  window_ = *window;
  active_ = wait_until_active(desktop.display(), window_, 5s);
}

std::optional<Rectangle> TargetApp::place(const std::string& name) const {
  auto found = places_.find(name);
  // The client area is looked up on each call, so a moved window still gives current coordinates.
  auto client = client_rectangle(desktop_.display(), window_);
  if (found == places_.end() || !client) return std::nullopt;
  Rectangle area = found->second;
  // A control at (10, 20) in a client area at (300, 200) lies at (310, 220).
  area.x += client->x;
  area.y += client->y;
  return area;
}

}  // namespace qf::test::x11
