// Finding a snapshot node's element again. The path of child indexes is tried first, since it
// is right whenever the window did not change; otherwise a bounded search of the window's
// subtree looks for the one element that still fits the locator.
#include "platform/macos_ax/refind.h"

#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr std::size_t kSearchElementBudget = 4000;
constexpr uint32_t kSearchDepthLimit = 96;

// The element's own text, cut as the snapshot cut it; absent when absent or empty.
std::optional<std::string> own_text(AXUIElementRef element, std::string_view attribute) {
  std::optional<std::string> text = read_text(element, attribute);
  if (!text || text->empty()) return std::nullopt;
  return cut_text(*text).text;
}

struct Search {
  const NodeLocator& locator;
  std::size_t examined = 0;
  std::vector<AXElement> matches;

  bool done() const { return matches.size() >= 2 || examined >= kSearchElementBudget; }

  void visit(AXElement element, uint32_t depth) {
    if (done()) return;
    examined += 1;
    if (matches_locator(element.get(), locator)) {
      matches.push_back(AXElement::retain(element.get()));
      if (matches.size() >= 2) return;  // ambiguity is settled; the second's children are moot
    }
    if (depth >= kSearchDepthLimit) return;
    for (AXElement& child : read_elements(element.get(), "AXChildren")) {
      if (done()) return;
      visit(std::move(child), depth + 1);
    }
  }
};

// The element at the end of the path, or nothing when an index is past its parent's children.
AXElement follow_path(AXUIElementRef window, const std::vector<uint32_t>& path) {
  AXElement current = AXElement::retain(window);
  for (uint32_t index : path) {
    std::vector<AXElement> children = read_elements(current.get(), "AXChildren");
    if (index >= children.size()) return {};
    current = std::move(children[index]);
  }
  return current;
}

}  // namespace

bool matches_locator(AXUIElementRef element, const NodeLocator& locator) {
  if (read_role(element) != locator.role) return false;
  if (read_text(element, "AXSubrole") != locator.subrole) return false;
  // A sensitive node keeps no texts, so its element is known by role and subrole alone;
  // comparing its own title with the absent one would never find it again.
  if (is_sensitive_role(locator.role, locator.subrole)) return true;
  if (own_text(element, "AXTitle") != locator.title) return false;
  return own_text(element, "AXDescription") == locator.description;
}

Result<AXElement> refind_element(AXUIElementRef window, const NodeLocator& locator) {
  if (AXElement reached = follow_path(window, locator.path);
      reached && matches_locator(reached.get(), locator)) {
    return reached;
  }
  Search search{locator, 0, {}};
  search.visit(AXElement::retain(window), 0);
  if (search.matches.empty()) return ErrorCode::a11y_element_stale;
  if (search.matches.size() > 1) return ErrorCode::a11y_element_ambiguous;
  return std::move(search.matches.front());
}

}  // namespace qf
