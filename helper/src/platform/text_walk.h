// The walk of a text read, the same on every platform: the readable text of an element and
// everything inside it, as lines. Table rows and menu items become one line with their cells
// joined by " | ", runs of inline text (static texts, also inside untitled groups) become one
// line, a leaf gives its own title, value and description, and nothing inside a sensitive
// element is read. The walk stops at the collector's
// budgets, at its depth limit and when the platform's reader says the time is up.
//
// The platform gives the elements and reads them: a Reader with `using Element = ...`, an
// element type that is a TextElementFacts with `std::vector<Element> children`, and
// `bool load(Element&)`, which reads an element not yet loaded (its facts and its children, as
// first read, each loaded when first visited) and sets `loaded` once it starts reading; false
// when the request's time is nearly up or the application stopped answering, before the read
// or during it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_collector.h"

namespace qf {

inline constexpr uint32_t kTextReadDepthLimit = 96;  // levels below the element read
// How far up the ancestry of the element read the sensitivity guard looks for its application.
inline constexpr std::size_t kMaxGuardAncestors = 128;

// What a text read knows of one element once it is loaded.
struct TextElementFacts {
  bool loaded = false;
  std::string role = "AXUnknown";
  bool sensitive = true;
  std::optional<std::string> title;
  std::optional<std::string> value;
  std::optional<std::string> description;
};

// What the walk does without descending: the depth limit, the rows' lines, and how an
// element's own texts join its children's lines.
class TextWalkRules {
 public:
  explicit TextWalkRules(TextCollector& collector) : c_(collector) {}

  // Whether the depth limit kept an element from being read.
  bool depth_cut() const { return depth_cut_; }

 protected:
  static bool is_row_role(std::string_view role);
  static bool is_skipped_role(std::string_view role);
  // Title, value and description, trimmed, without empty ones and without repeats. Callers
  // have already found the element not sensitive.
  static std::vector<std::string> own_texts(const TextElementFacts& element);
  static std::string join_cells(const std::vector<std::string>& cells);
  // Adds the element's own texts that are new to the row's cells.
  static void add_cells(const TextElementFacts& element, std::vector<std::string>& cells);

  // Past the depth limit: nothing of the element is read, and the read is not complete.
  bool beyond_depth(uint32_t depth);
  // A leaf's own texts become its lines; an element that has children keeps its children's
  // lines (from `start` on). Own texts already said by the children's lines are not
  // repeated. Whether the element is a leaf is taken from the one reading of its children.
  void take_own_texts(const TextElementFacts& element, bool leaf, std::size_t start);

  TextCollector& c_;

 private:
  bool depth_cut_ = false;
};

template <typename Reader>
class TextWalk : public TextWalkRules {
 public:
  using Element = typename Reader::Element;

  TextWalk(TextCollector& collector, Reader& reader) : TextWalkRules(collector), reader_(reader) {}

  void collect_text(Element& element, uint32_t depth) {
    if (beyond_depth(depth) || c_.truncated) return;
    if (!visit(element) || element.sensitive) return;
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
    for (Element& child : element.children) {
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
    take_own_texts(element, element.children.empty(), start);
  }

 private:
  // Loads the element unless the request's time is nearly up or its application stopped
  // answering: then the read ends as when its element budget runs out.
  bool visit(Element& element) {
    if (element.loaded) return true;
    if (reader_.load(element)) return true;
    c_.truncated = true;
    return false;
  }

  // The text an element adds to a running line, or nullopt when it breaks the run: a static
  // text leaf gives its value (or title), an untitled group gives its children's texts
  // joined without separator, a sensitive element gives nothing; anything else breaks the
  // run. `counter` counts the elements examined for this one inline text.
  std::optional<std::string> inline_text(Element& element, uint32_t depth, uint32_t group_depth,
                                         uint32_t& counter) {
    if (depth > kTextReadDepthLimit || group_depth == kMaxInlineGroups ||
        counter >= kMaxInlineElements) {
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
      for (Element& child : element.children) {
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

  void collect_row_texts(Element& element, uint32_t depth, std::vector<std::string>& cells) {
    if (beyond_depth(depth)) return;
    if (!visit(element) || element.sensitive) return;
    if (!c_.charge_element()) return;
    if (!element.children.empty()) {
      for (Element& child : element.children) collect_row_texts(child, depth + 1, cells);
      return;
    }
    add_cells(element, cells);
  }

  static constexpr uint32_t kMaxInlineGroups = 7;  // untitled groups nested in one inline text
  static constexpr uint32_t kMaxInlineElements = 20000;
  static constexpr std::size_t kMaxInlineBytes = 65536;

  Reader& reader_;
};

}  // namespace qf
