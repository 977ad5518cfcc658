// Where an element hangs in its application's tree: parent, children, attachment, removal,
// and the window an element belongs to. The tree is the application element at the top, its
// windows and menu bar below it, then each element's `children`. Parent links are hints:
// tests may build trees without them, and a removed element keeps a stale one, so a link
// counts only when the parent really lists the child, and a full search decides otherwise.
#include <algorithm>

#include "standin/accessibility_internal.h"

namespace standin::ax {
namespace {

bool lists(const std::vector<ElementPtr>& list, const ElementPtr& element) {
  return std::find(list.begin(), list.end(), element) != list.end();
}

bool is_top_level(const App& app, const ElementPtr& element) {
  if (element == app.menu_bar) return true;
  return std::any_of(app.windows.begin(), app.windows.end(),
                     [&](const AppWindow& window) { return window.element == element; });
}

// Depth-first search for the element that lists `element` among its children.
ElementPtr search_holder(const App& app, const ElementPtr& element) {
  std::vector<ElementPtr> pending = children_of(app, app.element);
  while (!pending.empty()) {
    ElementPtr current = pending.back();
    pending.pop_back();
    if (lists(current->children, element)) return current;
    for (const ElementPtr& child : current->children)
      if (child != nullptr) pending.push_back(child);
  }
  return nullptr;
}

}  // namespace

std::vector<ElementPtr> children_of(const App& app, const ElementPtr& element) {
  std::vector<ElementPtr> children;
  auto add = [&](const ElementPtr& child) {
    if (child != nullptr && !lists(children, child)) children.push_back(child);
  };
  if (element == app.element) {
    for (const AppWindow& window : app.windows) add(window.element);
    add(app.menu_bar);
  }
  for (const ElementPtr& child : element->children) add(child);
  return children;
}

ElementPtr parent_of(const App& app, const ElementPtr& element) {
  if (element == app.element) return nullptr;
  if (is_top_level(app, element)) return app.element;
  if (ElementPtr linked = element->parent.lock();
      linked != nullptr && lists(linked->children, element))
    return linked;
  if (lists(app.element->children, element)) return app.element;
  return search_holder(app, element);
}

bool is_attached(const App& app, const ElementPtr& element) {
  // The bound only guards against a cycle that a hand-built tree might contain.
  ElementPtr current = element;
  for (int depth = 0; current != nullptr && depth < 100000; ++depth) {
    if (current == app.element) return true;
    current = parent_of(app, current);
  }
  return false;
}

void detach(App& app, const ElementPtr& element) {
  ElementPtr holder = parent_of(app, element);
  if (holder == nullptr) return;
  if (holder == app.element) {
    std::erase_if(app.windows, [&](const AppWindow& window) { return window.element == element; });
    if (app.menu_bar == element) app.menu_bar = nullptr;
  }
  std::erase(holder->children, element);
  element->parent.reset();
}

std::optional<uint32_t> window_number_of(const App& app, const ElementPtr& element) {
  if (element->window_number.has_value()) return element->window_number;
  for (const AppWindow& window : app.windows)
    if (window.element == element) return window.number;
  return std::nullopt;
}

std::optional<uint32_t> enclosing_window_number(const App& app, const ElementPtr& element) {
  ElementPtr current = element;
  for (int depth = 0; current != nullptr && depth < 100000; ++depth) {
    if (auto number = window_number_of(app, current)) return number;
    current = parent_of(app, current);
  }
  return std::nullopt;
}

}  // namespace standin::ax
