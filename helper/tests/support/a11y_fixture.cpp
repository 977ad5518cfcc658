#include "support/a11y_fixture.h"

#include <algorithm>

#include "platform/clock.h"
#include "protocol/request_decoder.h"
#include "session/dispatch.h"
#include "standin/desktop.h"

namespace qf::test {

void A11yFixture::SetUp() {
  standin::reset_desktop();
  session_.start_instant = uptime_now();
  session_.hello_done = true;
  session_.open = OpenState{{}, HostIdentity{kHostPid, kHostStartUs}};
  baseline_objects = standin::live_objects();
}

void A11yFixture::TearDown() {
  session_.tree.reset();
  EXPECT_EQ(standin::live_objects(), baseline_objects) << "a CF object was leaked";
}

void A11yFixture::load(nlohmann::json description) {
  if (!description.contains("displays")) {
    description["displays"] = {{{"id", 1}, {"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}};
  }
  nlohmann::json& processes = description["processes"];
  if (processes.is_null()) processes = nlohmann::json::array();
  bool has_host = false;
  for (const auto& process : processes) has_host = has_host || process.at("pid") == kHostPid;
  if (!has_host) {
    processes.push_back({{"pid", kHostPid}, {"ppid", 1}, {"start_us", kHostStartUs}});
  }
  standin::load_desktop_json(description);
  baseline_objects = standin::live_objects();
}

void A11yFixture::load_demo() {
  standin::load_desktop_json(standin::demo_desktop_json());
  baseline_objects = standin::live_objects();
}

nlohmann::json A11yFixture::request(std::string_view line) {
  const std::optional<Request> decoded = decode_request(line);
  if (!decoded) {
    ADD_FAILURE() << "undecodable request line: " << line;
    return nullptr;
  }
  return dispatch(session_, *decoded).value;
}

std::string A11yFixture::error_of(std::string_view line) {
  const nlohmann::json response = request(line);
  if (response.is_null() || response.at("ok") == true) return "";
  return response.at("error").at("code").get<std::string>();
}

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
  auto place = std::find_if(windows.begin(), windows.end(),
                            [&](const standin::Window& w) { return w.layer <= moved.layer; });
  windows.insert(place, moved);
}

nlohmann::json element(std::string_view role, nlohmann::json extra) {
  extra["role"] = role;
  return extra;
}

}  // namespace qf::test
