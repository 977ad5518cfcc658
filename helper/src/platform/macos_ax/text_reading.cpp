#include "platform/macos_ax/text_reading.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/macos_ax/access.h"
#include "platform/macos_ax/refind.h"
#include "platform/macos_ax/text_collector.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr uint32_t kMaxDepth = 96;            // levels below the element read
constexpr std::size_t kMaxGuardAncestors = 128;
constexpr uint32_t kMaxInlineGroups = 7;      // untitled groups nested in one inline text
constexpr uint32_t kMaxInlineElements = 20000;
constexpr std::size_t kMaxInlineBytes = 65536;

bool is_row_role(std::string_view role) {
  return role == "AXRow" || role == "AXCell" || role == "AXMenuItem";
}
bool is_skipped_role(std::string_view role) {
  return role == "AXMenuBar" || role == "AXDockItem";
}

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

struct TextElement {
  explicit TextElement(AXElement handle) : ref(std::move(handle)) {}

  AXElement ref;
  bool loaded = false;
  std::string role = "AXUnknown";
  bool sensitive = true;
  std::optional<std::string> title;
  std::optional<std::string> value;
  std::optional<std::string> description;
  std::vector<TextElement> children;  // as first read; each loaded when first visited
};

// The names of the two reads, made once for a whole read.
struct TextNames {
  AttributeNames identity = role_and_subrole_names();
  AttributeNames texts = AttributeNames(kTextAttributes);
};

void load(TextElement& element, const TextNames& names) {
  if (element.loaded) return;
  element.loaded = true;
  const RoleAndSubrole identity = read_role_and_subrole(element.ref.get(), names.identity);
  element.role = identity.role;
  element.sensitive = identity.sensitive();
  if (element.sensitive) return;
  const AttributeValues values = read_attributes(element.ref.get(), names.texts);
  for (AXElement& child : elements_of(values[kChildren])) {
    element.children.emplace_back(std::move(child));
  }
  element.title = values.text(kTitle);
  element.value = values.text(kValue);
  element.description = values.text(kDescription);
}

// Title, value and description, trimmed, without empty ones and without repeats. Callers
// have already found the element not sensitive.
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
  explicit TextWalk(TextCollector& collector) : c_(collector) {}

  // Whether the depth limit kept an element from being read.
  bool depth_cut() const { return depth_cut_; }

  void collect_text(TextElement& element, uint32_t depth) {
    if (beyond_depth(depth) || c_.truncated) return;
    if (!visit(element)) return;
    if (element.sensitive) return;
    if (!c_.charge_element()) return;
    if (is_skipped_role(element.role)) return;
    if (is_row_role(element.role)) {
      std::vector<std::string> cells;
      collect_row_texts(element, depth, cells);
      c_.push_line(join_cells(cells));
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
      child.children.clear();  // done with: nothing below it is visited again
    }
    c_.flush(running);
    take_own_texts(element, start);
  }

 private:
  // Past the depth limit: nothing of the element is read, and the read is not complete.
  bool beyond_depth(uint32_t depth) {
    if (depth <= kMaxDepth) return false;
    depth_cut_ = true;
    return true;
  }

  // Loads the element unless the request's time is nearly up or its application stopped
  // answering: then the read ends as when its element budget runs out.
  bool visit(TextElement& element) {
    if (element.loaded) return true;
    if (!may_walk_on(element.ref.get())) {
      c_.truncated = true;
      return false;
    }
    load(element, names_);
    if (!may_walk_on(element.ref.get())) {
      c_.truncated = true;  // read only in part
      return false;
    }
    return true;
  }

  // The text an element adds to a running line, or nullopt when it breaks the run: a static
  // text leaf gives its value (or title), an untitled group gives its children's texts
  // joined without separator, a sensitive element gives nothing; anything else breaks the
  // run. `counter` counts the elements examined for this one inline text.
  std::optional<std::string> inline_text(TextElement& element, uint32_t depth,
                                         uint32_t group_depth, uint32_t& counter) {
    if (depth > kMaxDepth || group_depth == kMaxInlineGroups || counter >= kMaxInlineElements) {
      return std::nullopt;
    }
    ++counter;
    if (!visit(element)) return std::nullopt;
    if (element.sensitive) return std::string();
    // Only static texts and groups can be part of a run, whether they have children or not.
    if (element.role != "AXStaticText" && element.role != "AXGroup") return std::nullopt;

    if (!element.children.empty()) {
      if (element.role != "AXGroup") return std::nullopt;
      if (element.title && !element.title->empty()) return std::nullopt;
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

  // A leaf's own texts become its lines; an element that has children keeps its children's
  // lines. Own texts already said by the children's lines are not repeated. Whether the
  // element is a leaf is taken from the one reading of its children.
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

  // The text is contained in the lines, or it contains every one of them.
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

  static std::string join_cells(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line.append(" | ");
      line.append(cells[i]);
    }
    return line;
  }

  TextCollector& c_;
  TextNames names_;
  bool depth_cut_ = false;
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
  TextWalk walk(collector);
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
