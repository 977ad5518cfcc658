#include "platform/atspi/text_reading.h"

#include <algorithm>

#include "platform/atspi/snapshot.h"
#include "platform/atspi/snapshot_walk.h"
#include "platform/macos_ax/text_collector.h"
#include "protocol/unicode_text.h"

namespace qf::atspi {
namespace {

constexpr uint32_t kMaxDepth = 96;
constexpr std::size_t kMaxGuardAncestors = 128;
constexpr uint32_t kMaxInlineGroups = 7;
constexpr uint32_t kMaxInlineElements = 20000;
constexpr std::size_t kMaxInlineBytes = 65536;

bool is_row_role(std::string_view role) {
  return role == "AXRow" || role == "AXCell" || role == "AXMenuItem";
}
bool is_skipped_role(std::string_view role) {
  return role == "AXMenuBar" || role == "AXDockItem";
}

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

struct TextElement {
  explicit TextElement(std::string at) : path(std::move(at)) {}
  std::string path;
  bool loaded = false;
  std::string role = "AXUnknown";
  bool sensitive = true;
  std::optional<std::string> title, value, description;
  std::vector<TextElement> children;
};

std::vector<std::string> own_texts(const TextElement& element) {
  std::vector<std::string> texts;
  for (const std::optional<std::string>* text :
       {&element.title, &element.value, &element.description}) {
    if (!*text) continue;
    std::string trimmed = trim(**text);
    if (trimmed.empty() || std::find(texts.begin(), texts.end(), trimmed) != texts.end()) continue;
    texts.push_back(std::move(trimmed));
  }
  return texts;
}

class TextWalk {
 public:
  TextWalk(AppTree& tree, TextCollector& collector) : tree_(tree), c_(collector) {}
  bool depth_cut() const { return depth_cut_; }

  void collect_text(TextElement& element, uint32_t depth) {
    if (beyond_depth(depth) || c_.truncated) return;
    if (!visit(element) || element.sensitive) return;
    if (!c_.charge_element()) return;
    if (is_skipped_role(element.role)) return;
    if (is_row_role(element.role)) {
      std::vector<std::string> cells;
      collect_row_texts(element, depth, cells);
      std::string line;
      for (std::size_t i = 0; i < cells.size(); ++i) line += (i > 0 ? " | " : "") + cells[i];
      c_.push_line(line);
      return;
    }
    const std::size_t start = c_.lines.size();
    RunningLine running(c_.max_bytes);
    for (TextElement& child : element.children) {
      if (c_.truncated) break;
      uint32_t counter = 0;
      if (std::optional<std::string> text = inline_text(child, depth + 1, 0, counter)) {
        c_.charge_elements(counter);
        running.append(*text);
      } else {
        c_.flush(running);
        collect_text(child, depth + 1);
      }
      child.children.clear();
    }
    c_.flush(running);
    take_own_texts(element, start);
  }

 private:
  bool beyond_depth(uint32_t depth) {
    if (depth <= kMaxDepth) return false;
    depth_cut_ = true;
    return true;
  }

  bool visit(TextElement& element) {
    if (element.loaded) return true;
    if (!may_walk_on(tree_.bus(), tree_.app())) {
      c_.truncated = true;
      return false;
    }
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
      for (const std::string& child : tree_.children(element.path)) element.children.emplace_back(child);
    }
    return true;
  }

  std::optional<std::string> inline_text(TextElement& element, uint32_t depth,
                                         uint32_t group_depth, uint32_t& counter) {
    if (depth > kMaxDepth || group_depth == kMaxInlineGroups || counter >= kMaxInlineElements) {
      return std::nullopt;
    }
    ++counter;
    if (!visit(element)) return std::nullopt;
    if (element.sensitive) return std::string();
    if (element.role != "AXStaticText" && element.role != "AXGroup") return std::nullopt;
    if (!element.children.empty()) {
      if (element.role != "AXGroup" || (element.title && !element.title->empty())) {
        return std::nullopt;
      }
      std::string joined;
      for (TextElement& child : element.children) {
        const std::optional<std::string> text =
            inline_text(child, depth + 1, group_depth + 1, counter);
        if (!text) return std::nullopt;
        joined.append(*text);
        if (joined.size() > kMaxInlineBytes) return std::nullopt;
      }
      return joined;
    }
    if (element.role != "AXStaticText") return std::nullopt;
    if (element.value) return element.value;
    return element.title.value_or(std::string());
  }

  void take_own_texts(const TextElement& element, std::size_t start) {
    const std::vector<std::string> taken = c_.take_lines_from(start);
    const bool truncated_before = c_.truncated;
    c_.truncated = false;
    if (element.children.empty()) {
      const uint64_t reserved = TextCollector::budget_bytes(taken);
      std::string taken_joined;
      for (const std::string& line : taken) taken_joined.append(line);
      const std::string taken_squeezed = squeeze(taken_joined);
      for (const std::string& text : own_texts(element)) {
        if (!taken.empty() && said_by(taken, taken_squeezed, squeeze(text))) continue;
        if (c_.used + reserved + text.size() >= c_.max_bytes) {
          c_.truncated = true;
          continue;
        }
        c_.push_line(text);
      }
    }
    const bool truncated_by_own = c_.truncated;
    c_.truncated = false;
    for (const std::string& line : taken) c_.push_line(line);
    c_.truncated = c_.truncated || truncated_by_own || truncated_before;
  }

  static bool said_by(const std::vector<std::string>& lines, const std::string& lines_squeezed,
                      const std::string& text_squeezed) {
    if (lines_squeezed.find(text_squeezed) != std::string::npos) return true;
    return std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return text_squeezed.find(squeeze(line)) != std::string::npos;
    });
  }

  void collect_row_texts(TextElement& element, uint32_t depth, std::vector<std::string>& cells) {
    if (beyond_depth(depth)) return;
    if (!visit(element) || element.sensitive) return;
    if (!c_.charge_element()) return;
    if (!element.children.empty()) {
      for (TextElement& child : element.children) collect_row_texts(child, depth + 1, cells);
      return;
    }
    for (std::string& text : own_texts(element)) {
      if (std::find(cells.begin(), cells.end(), text) == cells.end()) cells.push_back(std::move(text));
    }
  }

  AppTree& tree_;
  TextCollector& c_;
  bool depth_cut_ = false;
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
  TextWalk walk(tree, collector);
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
