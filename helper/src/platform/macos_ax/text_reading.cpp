#include "platform/macos_ax/text_reading.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/macos_ax/access.h"
#include "platform/macos_ax/refind.h"
#include "platform/text_walk.h"

namespace qf {
namespace {

// a11y_unavailable when the element or one of its ancestors is sensitive, and when its
// ancestry cannot be read up to its application (at most 128 levels): an ancestor that could
// not be read may be the sheet or dialog that holds it.
Status sensitive_guard(AXUIElementRef element, AXUIElementRef application) {
  if (is_sensitive(element)) return ErrorCode::a11y_unavailable;
  AXElement ancestor = read_element(element, "AXParent");
  for (std::size_t i = 0; ancestor && i < kMaxGuardAncestors; ++i) {
    if (CFEqual(ancestor.get(), application)) return {};
    if (is_sensitive(ancestor.get())) return ErrorCode::a11y_unavailable;
    ancestor = read_element(ancestor.get(), "AXParent");
  }
  return ErrorCode::a11y_unavailable;
}

// What the read needs of one element, asked once however often the walk comes back to it:
// role and subrole in one round trip, then, only for an element that is not sensitive, its
// children and texts in another.
enum TextAttribute : std::size_t { kChildren, kTitle, kValue, kDescription };
constexpr std::string_view kTextAttributes[] = {"AXChildren", "AXTitle", "AXValue",
                                                "AXDescription"};

struct TextElement : TextElementFacts {
  explicit TextElement(AXElement handle) : ref(std::move(handle)) {}

  AXElement ref;
  std::vector<TextElement> children;  // as first read; each loaded when first visited
};

// Reads the elements of one text read, with the names of its two reads made once.
class ElementReader {
 public:
  using Element = TextElement;

  // False when the request's time is nearly up or the application stopped answering, before
  // the element is read or while it is (then it is read only in part).
  bool load(TextElement& element) {
    if (!may_walk_on(element.ref.get())) return false;
    read(element);
    return may_walk_on(element.ref.get());
  }

 private:
  void read(TextElement& element) {
    element.loaded = true;
    const RoleAndSubrole identity = read_role_and_subrole(element.ref.get(), identity_names_);
    element.role = identity.role;
    element.sensitive = identity.sensitive();
    if (element.sensitive) return;
    const AttributeValues values = read_attributes(element.ref.get(), text_names_);
    for (AXElement& child : elements_of(values[kChildren])) {
      element.children.emplace_back(std::move(child));
    }
    element.title = values.text(kTitle);
    element.value = values.text(kValue);
    element.description = values.text(kDescription);
  }

  AttributeNames identity_names_ = role_and_subrole_names();
  AttributeNames text_names_ = AttributeNames(kTextAttributes);
};

}  // namespace

Result<TextRead> read_element_text(const HostIdentity& host, const WindowKey& target,
                                   const NodeLocator& locator, uint64_t max_bytes) {
  Result<TargetWindow> opened = open_target_window(host, target);
  QF_TRY(opened.status());
  Result<AXElement> found = refind_element(opened->window.get(), locator);
  QF_TRY(found.status());
  AXUIElementRef element = found->get();

  QF_TRY(sensitive_guard(element, opened->application.get()));
  TextCollector collector(max_bytes);
  ElementReader reader;
  TextWalk walk(collector, reader);
  {
    TextElement root(AXElement::retain(element));
    walk.collect_text(root, 0);
  }
  std::string text = collector.text();
  QF_TRY(sensitive_guard(element, opened->application.get()));

  // A cut by depth loses text as surely as a full budget does.
  return TextRead{locator.ref, locator.role, std::move(text),
                  collector.truncated || walk.depth_cut(), collector.nodes_visited};
}

}  // namespace qf
