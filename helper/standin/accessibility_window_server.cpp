// The window-server side of accessibility writes and actions: raising a window, taking it
// off screen when it is minimized, and making an application the active one.
#include <algorithm>
#include <variant>

#include "standin/accessibility_internal.h"

namespace standin::ax {
namespace {

std::vector<Window>::iterator find_window(uint32_t number) {
  auto& windows = desktop().windows;
  return std::find_if(windows.begin(), windows.end(),
                      [&](const Window& window) { return window.number == number; });
}

}  // namespace

void bring_window_to_front(uint32_t number) {
  auto& windows = desktop().windows;
  auto it = find_window(number);
  if (it == windows.end()) return;
  Window raised = *it;
  windows.erase(it);
  auto place = std::find_if(windows.begin(), windows.end(),
                            [&](const Window& window) { return window.layer <= raised.layer; });
  windows.insert(place, raised);
}

void set_window_on_screen(uint32_t number, bool on_screen) {
  if (auto it = find_window(number); it != desktop().windows.end()) it->on_screen = on_screen;
}

void make_frontmost(App& app) {
  // The application's on-screen windows move in front of the others, keeping the order they
  // have among themselves: raised from the back one first, the front one ends on top.
  std::vector<uint32_t> own;
  for (const Window& window : desktop().windows) {
    if (window.pid == app.pid && window.on_screen) own.push_back(window.number);
  }
  for (auto it = own.rbegin(); it != own.rend(); ++it) bring_window_to_front(*it);

  for (App& other : desktop().apps) {
    if (other.element == nullptr) continue;
    auto it = other.element->attributes.find("AXFrontmost");
    if (it != other.element->attributes.end()) it->second.emplace<bool>(other.pid == app.pid);
  }
}

bool owns_front_window(const App& app) {
  for (const Window& window : desktop().windows)
    if (window.layer == 0 && window.on_screen) return window.pid == app.pid;
  return false;
}

}  // namespace standin::ax
