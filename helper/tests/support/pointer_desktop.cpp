#include "support/pointer_desktop.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace qf::test {

nlohmann::json pointer_desktop() {
  return nlohmann::json::parse(R"json({
    "trusted": true,
    "session": {"locked": false, "on_console": true},
    "pointer": {"x": 5, "y": 5},
    "displays": [{"id": 1, "x": 0, "y": 0, "width": 1440, "height": 900}],
    "processes": [
      {"pid": 1, "ppid": 0, "start_us": 1600000000000000},
      {"pid": 90, "ppid": 1, "start_us": 1699999990000000},
      {"pid": 500, "ppid": 1, "start_us": 1700000000000000},
      {"pid": 501, "ppid": 500, "start_us": 1700000000500000},
      {"pid": 502, "ppid": 501, "start_us": 1700000000600000},
      {"pid": 600, "ppid": 1, "start_us": 1700000100000000},
      {"pid": 700, "ppid": 1, "start_us": 1700000200000000}
    ],
    "windows": [
      {"number": 3, "pid": 90, "layer": 24, "x": 0, "y": 0, "width": 1440, "height": 24},
      {"number": 41, "pid": 600, "layer": 0, "x": 100, "y": 80, "width": 800, "height": 600},
      {"number": 51, "pid": 700, "layer": 0, "x": 420, "y": 200, "width": 900, "height": 620},
      {"number": 40, "pid": 500, "layer": 0, "x": 1020, "y": 40, "width": 400, "height": 160}
    ]
  })json");
}

void bring_to_front(uint32_t number) {
  auto& windows = standin::desktop().windows;
  const auto it = std::find_if(windows.begin(), windows.end(),
                               [number](const standin::Window& w) { return w.number == number; });
  // ASSERT_NE returns from this helper only, leaving the order unchanged.
  ASSERT_NE(it, windows.end());
  // The rotate moves the found window to index 0 and shifts the ones before it back by one,
  // keeping their order; layers are ignored, so a layer-0 window can move ahead of the layer-24
  // strip.
  std::rotate(windows.begin(), it, it + 1);
}

standin::Window& window(uint32_t number) {
  for (standin::Window& w : standin::desktop().windows) {
    if (w.number == number) return w;
  }
  // The reference points into the window vector; an insert or erase on that vector can invalidate
  // it.
  throw std::logic_error("no window " + std::to_string(number));
}

}  // namespace qf::test
