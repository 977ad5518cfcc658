// Web content that an application builds only for an assistive client.
//
// Applications that render web content build the accessibility tree of that content only once
// a client says it is there, by writing AXManualAccessibility or AXEnhancedUserInterface
// true on the application element, and they build it asynchronously: for a while after the
// write, a web area (AXWebArea) answers an empty AXChildren. Writing both switches false
// again tears the content down. An application with `accessibility_build_ms` models this on
// the stand-in clock; without it, web content is always there.
#include <variant>

#include "standin/accessibility_internal.h"

namespace standin::ax {
namespace {

bool switch_on(const Element& application, const char* name) {
  const auto it = application.attributes.find(name);
  if (it == application.attributes.end()) return false;
  const bool* on = std::get_if<bool>(&it->second);
  return on != nullptr && *on;
}

uint64_t uptime_ns() {
  timespec now{};
  standin_clock_gettime(standin_clock_uptime_raw, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

void note_switch_write(App& app) {
  if (!app.accessibility_build_ms || app.element == nullptr) return;
  const bool on = switch_on(*app.element, "AXManualAccessibility") ||
                  switch_on(*app.element, "AXEnhancedUserInterface");
  if (!on) {
    app.switched_on_at_ns.reset();
  } else if (!app.switched_on_at_ns) {
    app.switched_on_at_ns = uptime_ns();
  }
}

bool web_content_missing(const App& app, const Element& element) {
  if (!app.accessibility_build_ms) return false;
  const auto role = element.attributes.find("AXRole");
  const std::string* name =
      role == element.attributes.end() ? nullptr : std::get_if<std::string>(&role->second);
  if (name == nullptr || *name != "AXWebArea") return false;
  if (!app.switched_on_at_ns) return true;
  return uptime_ns() - *app.switched_on_at_ns < *app.accessibility_build_ms * 1000000ULL;
}

}  // namespace standin::ax
