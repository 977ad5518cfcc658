#include "platform/atspi/text_reading.h"

#include "platform/atspi/snapshot.h"
#include "platform/atspi/snapshot_walk.h"
#include "platform/text_walk.h"

namespace qf::atspi {
namespace {

// a11y_unavailable when the element or an ancestor is sensitive, or when the ancestry does
// not lead to the application's root within the cache.
Status sensitive_guard(AppTree& tree, const std::string& path) {
  std::string current = path;
  for (std::size_t i = 0; i <= kMaxGuardAncestors; ++i) {
    if (current == kRootPath) return {};
    const CachedItem* item = tree.find(current);
    if (role_of(item).sensitive || item->parent.empty()) return ErrorCode::a11y_unavailable;
    current = item->parent;
  }
  return ErrorCode::a11y_unavailable;
}

// The same guard with every role of the chain asked afresh, one call each.
Status still_not_sensitive(AppTree& tree, const std::string& path) {
  std::string current = path;
  for (std::size_t i = 0; i <= kMaxGuardAncestors && current != kRootPath; ++i) {
    const CachedItem* item = tree.find(current);
    if (item == nullptr) return ErrorCode::a11y_unavailable;
    Variant role = tree.bus().call(tree.ref(current), "org.a11y.atspi.Accessible", "GetRole",
                                   nullptr, "(u)");
    if (!role) return ErrorCode::a11y_unavailable;
    uint32_t value = 0;
    g_variant_get(role.get(), "(u)", &value);
    if (map_role(value, item->states).sensitive) return ErrorCode::a11y_unavailable;
    current = item->parent;
  }
  return current == kRootPath ? Status() : ErrorCode::a11y_unavailable;
}

struct TextElement : TextElementFacts {
  explicit TextElement(std::string at) : path(std::move(at)) {}
  std::string path;
  std::vector<TextElement> children;
};

// Reads the elements of one text read from the application's cached tree.
class ElementReader {
 public:
  using Element = TextElement;

  explicit ElementReader(AppTree& tree) : tree_(tree) {}

  // False when the request's time is nearly up or the application stopped answering.
  bool load(TextElement& element) {
    if (!may_walk_on(tree_.bus(), tree_.app())) return false;
    element.loaded = true;
    const CachedItem* item = tree_.find(element.path);
    const MappedRole mapped = role_of(item);
    element.role = mapped.role;
    element.sensitive = mapped.sensitive;
    if (element.sensitive) return true;
    if (!item->name.empty()) element.title = item->name;
    if (!item->description.empty()) element.description = item->description;
    element.value = element_value(tree_, element.path, *item, element.role);
    if (element.role != "AXMenuBar") {
      for (const std::string& child : tree_.children(element.path)) {
        element.children.emplace_back(child);
      }
    }
    return true;
  }

 private:
  AppTree& tree_;
};

}  // namespace

Result<TextRead> read_element_text(Engine& engine, const WindowKey& target,
                                   const NodeLocator& locator, uint64_t max_bytes) {
  Result<OpenedWindow> opened = open_target_window(engine, target);
  QF_TRY(opened.status());
  AppTree& tree = *opened->tree;
  Result<std::string> path = refind_element(tree, opened->frame.path, locator);
  QF_TRY(path.status());
  QF_TRY(sensitive_guard(tree, *path));
  TextCollector collector(max_bytes);
  ElementReader reader(tree);
  TextWalk walk(collector, reader);
  {
    TextElement root(*path);
    walk.collect_text(root, 0);
  }
  std::string text = collector.text();
  // The element or an ancestor may have become sensitive while it was read: asked again.
  QF_TRY(still_not_sensitive(tree, *path));
  return TextRead{locator.ref, locator.role, std::move(text),
                  collector.truncated || walk.depth_cut(), collector.nodes_visited};
}

}  // namespace qf::atspi
