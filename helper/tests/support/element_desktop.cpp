#include "support/element_desktop.h"

#include <cstdio>

#include "standin/desktop.h"

namespace qf::test {
namespace {

// Must equal the host's start_us in element_desktop, so element_host names the listed process 500;
// 501 and 600 start 1000 and 2000 microseconds later.
constexpr uint64_t kHostStartUs = 1700000000000000;

}  // namespace

HostIdentity element_host() { return HostIdentity{500, kHostStartUs}; }

WindowKey notes_window() { return WindowKey{kNotesPid, kNotesWindow}; }

nlohmann::json element_desktop(nlohmann::json children, nlohmann::json menu_items) {
  nlohmann::json window = {{"role", "AXWindow"},
                           {"subrole", "AXStandardWindow"},
                           {"title", "Notes"},
                           {"frame", {100, 80, 800, 600}},
                           {"children", std::move(children)}};
  return {
      {"displays", {{{"id", 1}, {"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}}},
      {"processes",
       {{{"pid", 500}, {"ppid", 1}, {"start_us", kHostStartUs}},
        {{"pid", kHostChildPid}, {"ppid", 500}, {"start_us", kHostStartUs + 1000}},
        {{"pid", kNotesPid}, {"ppid", 1}, {"start_us", kHostStartUs + 2000}}}},
      {"windows",
       {{{"number", kNotesWindow}, {"pid", kNotesPid}, {"layer", 0},
         {"x", 100}, {"y", 80}, {"width", 800}, {"height", 600}},
        {{"number", 40}, {"pid", 500}, {"layer", 0},
         {"x", 1000}, {"y", 700}, {"width", 400}, {"height", 160}}}},
      {"apps",
       {{{"pid", kNotesPid},
         {"title", "Notes"},
         {"focused_window", kNotesWindow},
         {"menu_bar", {{"role", "AXMenuBar"}, {"children", std::move(menu_items)}}},
         {"windows", {{{"number", kNotesWindow}, {"element", std::move(window)}}}}}}},
  };
}

NodeLocator locator(std::vector<uint32_t> path, std::string role,
                    std::optional<std::string> title, uint32_t ref) {
  NodeLocator out;
  out.path = std::move(path);
  out.role = std::move(role);
  out.title = std::move(title);
  out.ref = ref;
  return out;
}

std::vector<std::string> key_events_since(std::size_t first) {
  std::vector<std::string> out;
  const auto& log = standin::posted_events();
  for (std::size_t i = first; i < log.size(); ++i) {
    const standin::PostedEvent& event = log[i];
    const bool key = event.type == kCGEventKeyDown || event.type == kCGEventKeyUp;
    // Non-key events, key events to other pids and key events without a keycode keep their full
    // JSON form.
    if (!key || event.to_pid != kNotesPid || !event.keycode) {
      out.push_back(standin::event_json(event).dump());
      continue;
    }
    std::string line = event.type == kCGEventKeyDown ? "down " : "up ";
    line += std::to_string(*event.keycode);
    if (event.flags != 0) {
      // 32 bytes hold " flags 0x" (9 characters) plus up to 16 hex digits of a 64-bit value and
      // the terminator.
      char flags[32];
      std::snprintf(flags, sizeof flags, " flags 0x%llx", static_cast<unsigned long long>(event.flags));
      line += flags;
    }
    if (event.text) line += " '" + *event.text + "'";
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace qf::test
