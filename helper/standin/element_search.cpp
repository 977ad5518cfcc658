// find_element for tests: a depth-first walk, in order, over every application's menu bar
// and then its windows.
#include "standin/desktop.h"

namespace standin {
namespace {

// Pre-order: an element is tested before its children, and the first match down the earliest
// branch wins. A null pointer yields nullptr, so an app without a menu bar element is simply
// passed over.
ElementPtr search(const ElementPtr& element, const std::function<bool(const Element&)>& predicate) {
  if (element == nullptr) return nullptr;
  if (predicate(*element)) return element;
  for (const ElementPtr& child : element->children) {
    if (ElementPtr found = search(child, predicate)) return found;
  }
  return nullptr;
}

}  // namespace

ElementPtr find_element(const std::function<bool(const Element&)>& predicate) {
  for (const App& app : desktop().apps) {
    if (ElementPtr found = search(app.menu_bar, predicate)) return found;
    for (const AppWindow& window : app.windows) {
      if (ElementPtr found = search(window.element, predicate)) return found;
    }
  }
  return nullptr;
}

// Only an AXTitle that holds a std::string can match; a title of any other type never does. The
// first match in find_element's order is returned.
ElementPtr find_element_titled(const std::string& title) {
  return find_element([&](const Element& element) {
    auto it = element.attributes.find("AXTitle");
    if (it == element.attributes.end()) return false;
    const auto* text = std::get_if<std::string>(&it->second);
    return text != nullptr && *text == title;
  });
}

}  // namespace standin
