// Finding a snapshot node's element again. The path of child indexes is tried first, since it
// is right whenever the window did not change; otherwise a bounded search of the window's
// subtree looks for the one element that still fits the locator. Neither goes inside a
// sensitive element: the snapshot showed nothing of what it holds.
#include "platform/macos_ax/refind.h"

#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr std::size_t kSearchElementBudget = 4000;
constexpr uint32_t kSearchDepthLimit = 96;

// The element's own text, cut as the snapshot cut it; absent when absent or empty.
std::optional<std::string> own_text(std::optional<std::string> text) {
  if (!text || text->empty()) return std::nullopt;
  return cut_text(*text).text;
}

enum OwnText : std::size_t { kTitle, kDescription };
constexpr std::string_view kOwnTexts[] = {"AXTitle", "AXDescription"};

struct Search {
  const NodeLocator& locator;
  std::size_t examined = 0;
  std::vector<AXElement> matches;

  bool out_of_time = false;

  bool done() const {
    return matches.size() >= 2 || examined >= kSearchElementBudget || out_of_time;
  }

  void visit(AXElement element, uint32_t depth) {
    if (done()) return;
    // Past the request's time, or with the application no longer answering, the search ends
    // with what it has found, as when its element budget runs out.
    if (!may_walk_on(element.get())) {
      out_of_time = true;
      return;
    }
    examined += 1;
    const RoleAndSubrole identity = read_role_and_subrole(element.get());
    if (matches_identity(element.get(), identity, locator)) {
      matches.push_back(AXElement::retain(element.get()));
      if (matches.size() >= 2) return;  // ambiguity is settled; the second's children are moot
    }
    // The snapshot never looks inside a sensitive element, so no node can be found there.
    if (identity.sensitive() || depth >= kSearchDepthLimit) return;
    for (AXElement& child : read_elements(element.get(), "AXChildren")) {
      if (done()) return;
      visit(std::move(child), depth + 1);
    }
  }
};

// The element at the end of the path, or nothing when an index is past its parent's children
// or the path leads through a sensitive element.
AXElement follow_path(AXUIElementRef window, const std::vector<uint32_t>& path) {
  AXElement current = AXElement::retain(window);
  for (uint32_t index : path) {
    if (is_sensitive(current.get())) return {};
    std::vector<AXElement> children = read_elements(current.get(), "AXChildren");
    if (index >= children.size()) return {};
    current = std::move(children[index]);
  }
  return current;
}

}  // namespace

bool matches_locator(AXUIElementRef element, const NodeLocator& locator) {
  return matches_identity(element, read_role_and_subrole(element), locator);
}

bool matches_identity(AXUIElementRef element, const RoleAndSubrole& identity,
                      const NodeLocator& locator) {
  if (identity.role != locator.role || identity.subrole != locator.subrole) return false;
  // A sensitive node keeps no texts, so its element is known by role and subrole alone;
  // comparing its own title with the absent one would never find it again.
  if (identity.sensitive()) return true;
  const AttributeValues texts = read_attributes(element, kOwnTexts);
  return own_text(texts.text(kTitle)) == locator.title &&
         own_text(texts.text(kDescription)) == locator.description;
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
