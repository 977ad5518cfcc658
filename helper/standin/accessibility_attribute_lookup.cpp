// Which attributes an element supports and what each holds right now.
//
// Choices that follow macOS where the simulation has to pick:
// - An attribute the element does not support answers kAXErrorAttributeUnsupported; one it
//   lists without a readable value (Unreadable, a missing menu bar or focused window) answers
//   kAXErrorNoValue. A `null_attributes` name is unsupported too (a batched read gives it as
//   kCFNull instead, accessibility_read.cpp).
// - Every element lists AXChildren, an empty array when it has none, as real applications
//   commonly do (a web area whose content is not built yet answers it empty); every element
//   but the application element lists AXParent (a window's and the menu bar's parent is the
//   application element).
// - The application element always lists AXRole ("AXApplication" unless it states another),
//   AXTitle, AXWindows, AXFocusedWindow, AXMenuBar and AXFrontmost; AXFrontmost reads the
//   value the application states, or else whether it owns the frontmost ordinary window.
//   AXManualAccessibility and AXEnhancedUserInterface exist only when it lists them.
// - The system-wide element lists AXRole ("AXSystemWide") and AXFocusedApplication (the owner
//   of the frontmost on-screen window of layer 0, when it is an application of the desktop).
#include "standin/accessibility_attribute_lookup.h"

#include <algorithm>
#include <set>

namespace standin::ax {
namespace {

const char* const kApplicationAttributes[] = {
    "AXRole", "AXTitle", "AXWindows", "AXFocusedWindow", "AXMenuBar", "AXFrontmost", "AXChildren"};

std::optional<AttributeValue> stated(const Element& element, const std::string& name) {
  auto it = element.attributes.find(name);
  if (it == element.attributes.end()) return std::nullopt;
  return it->second;
}

std::optional<AttributeValue> application_attribute(const App& app, const std::string& name) {
  if (name == "AXWindows") {
    std::vector<ElementPtr> windows;
    for (const AppWindow& window : app.windows) windows.push_back(window.element);
    return windows;
  }
  if (name == "AXFocusedWindow") {
    for (const AppWindow& window : app.windows)
      if (app.focused_window == window.number && window.element != nullptr) return window.element;
    return Unreadable{};
  }
  if (name == "AXMenuBar") {
    if (app.menu_bar == nullptr) return Unreadable{};
    return app.menu_bar;
  }
  if (auto value = stated(*app.element, name)) return value;
  if (name == "AXRole") return std::string("AXApplication");
  if (name == "AXTitle") return Unreadable{};
  if (name == "AXFrontmost") return owns_front_window(app);
  return std::nullopt;
}

App* focused_application() {
  for (const Window& window : desktop().windows)
    if (window.layer == 0 && window.on_screen) return find_app(window.pid);
  return nullptr;
}

}  // namespace

AXError look_up_attribute(const Resolved& target, const std::string& name, Lookup& out) {
  if (target.system_wide()) {
    if (name == "AXRole") {
      out.value = std::string("AXSystemWide");
      return kAXErrorSuccess;
    }
    if (name != "AXFocusedApplication") return kAXErrorAttributeUnsupported;
    out.owner = focused_application();
    if (out.owner == nullptr || out.owner->element == nullptr) return kAXErrorNoValue;
    out.value = out.owner->element;
    return kAXErrorSuccess;
  }

  const Element& element = *target.element;
  out.owner = target.app;
  if (auto it = element.errors.find(name); it != element.errors.end()) return it->second;
  if (element.null_attributes.count(name) != 0) return kAXErrorAttributeUnsupported;
  if (name == "AXChildren") {
    if (web_content_missing(*target.app, element)) {
      out.value = std::vector<ElementPtr>{};
    } else {
      out.value = children_of(*target.app, target.element);
    }
    return kAXErrorSuccess;
  }
  if (target.application()) {
    if (name == "AXParent") return kAXErrorAttributeUnsupported;
    auto value = application_attribute(*target.app, name);
    if (!value) return kAXErrorAttributeUnsupported;
    out.value = std::move(*value);
    return kAXErrorSuccess;
  }
  if (name == "AXParent") {
    ElementPtr parent = parent_of(*target.app, target.element);
    if (parent == nullptr) return kAXErrorNoValue;
    out.value = parent;
    return kAXErrorSuccess;
  }
  auto value = stated(element, name);
  if (!value) return kAXErrorAttributeUnsupported;
  out.value = std::move(*value);
  return kAXErrorSuccess;
}

std::vector<std::string> attribute_names(const Resolved& target) {
  if (target.system_wide()) return {"AXRole", "AXFocusedApplication"};
  std::set<std::string> names;
  for (const auto& [name, value] : target.element->attributes) names.insert(name);
  names.insert("AXChildren");
  if (target.application()) {
    names.insert(std::begin(kApplicationAttributes), std::end(kApplicationAttributes));
  } else {
    names.insert("AXParent");
  }
  return {names.begin(), names.end()};
}

}  // namespace standin::ax
