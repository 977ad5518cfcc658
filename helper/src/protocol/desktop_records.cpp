#include "protocol/desktop_records.h"

namespace qf {

DesktopState desktop_state_of(const DesktopTopology& topology,
                              std::optional<WindowKey> foreground) {
  return DesktopState{topology.monitors, topology.generation, topology.root_width,
                      topology.root_height, std::move(foreground)};
}

nlohmann::json window_key_json(const WindowKey& key) {
  nlohmann::json out = nlohmann::json::object();
  out["pid"] = key.pid ? nlohmann::json(*key.pid) : nlohmann::json(nullptr);
  out["window"] = key.window;
  return out;
}

nlohmann::json desktop_state_json(const DesktopState& state) {
  nlohmann::json monitors = nlohmann::json::array();
  for (const DisplayRect& rect : state.monitors) {
    monitors.push_back({{"height", rect.height}, {"width", rect.width},
                        {"x", rect.x}, {"y", rect.y}});
  }
  nlohmann::json topology = nlohmann::json::object();
  topology["generation"] =
      state.generation ? nlohmann::json(*state.generation) : nlohmann::json(nullptr);
  topology["monitors"] = std::move(monitors);
  topology["root_height"] = state.root_height;
  topology["root_width"] = state.root_width;

  nlohmann::json out = nlohmann::json::object();
  out["foreground"] =
      state.foreground ? window_key_json(*state.foreground) : nlohmann::json(nullptr);
  out["topology"] = std::move(topology);
  return out;
}

}  // namespace qf
