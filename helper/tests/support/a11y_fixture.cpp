#include "support/a11y_fixture.h"

#include <algorithm>

#include "standin/desktop.h"

namespace qf::test {

void A11yFixture::SetUp() {
  DesktopFixture::SetUp();
  load(nlohmann::json::object());
  open_session();
}

void A11yFixture::load(nlohmann::json description) {
  if (!description.contains("displays")) {
    description["displays"] = {{{"id", 1}, {"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}};
  }
  nlohmann::json& processes = description["processes"];
  if (processes.is_null()) processes = nlohmann::json::array();
  bool has_host = false;
  // A listed pid 500 keeps a second host entry from being added.
  for (const auto& process : processes) has_host = has_host || process.at("pid") == kHostPid;
  if (!has_host) {
    processes.push_back({{"pid", kHostPid}, {"ppid", 1}, {"start_us", kHostStartUs}});
  }
  load_desktop(description);
}

void A11yFixture::load_demo() { load_desktop(standin::demo_desktop_json()); }

nlohmann::json server_window(uint32_t number, int32_t pid, std::array<double, 4> bounds,
                             nlohmann::json extra) {
  extra["number"] = number;
  extra["pid"] = pid;
  extra["x"] = bounds[0];
  extra["y"] = bounds[1];
  extra["width"] = bounds[2];
  extra["height"] = bounds[3];
  return extra;
}

uint32_t front_window() {
  for (const standin::Window& window : standin::desktop().windows) {
    if (window.layer == 0 && window.on_screen) return window.number;
  }
  return 0;
}

void put_in_front(uint32_t number) {
  auto& windows = standin::desktop().windows;
  auto it = std::find_if(windows.begin(), windows.end(),
                         [&](const standin::Window& w) { return w.number == number; });
  if (it == windows.end()) return;
  const standin::Window moved = *it;
  windows.erase(it);
  // Inserts before the first window whose layer is at most its own: a layer-0 window moves past
  // every other layer-0 window but stays behind the layer-24 menu strip.
  auto place = std::find_if(windows.begin(), windows.end(),
                            [&](const standin::Window& w) { return w.layer <= moved.layer; });
  windows.insert(place, moved);
}

nlohmann::json element(std::string_view role, nlohmann::json extra) {
  extra["role"] = role;
  return extra;
}

}  // namespace qf::test
