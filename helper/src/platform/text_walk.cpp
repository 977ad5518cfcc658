/*
 * Holds the helpers of TextWalk that do not descend: the depth limit, row cells, and how an
 * element's own texts meet its children's lines. take_own_texts runs after the children have left
 * their lines in the collector. It lifts those lines out, writes the element's own texts first and
 * puts the children's lines back after them.
 */
#include "platform/text_walk.h"

#include <algorithm>

#include "platform/snapshot_rules.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

// The text is contained in the lines, or it contains every one of them.
bool said_by(const std::vector<std::string>& lines, const std::string& lines_squeezed,
             const std::string& text_squeezed) {
  // Texts are compared squeezed, so spacing and cell separators do not hide a match: own text "a
  // b" is said by the line "a | b".
  if (lines_squeezed.find(text_squeezed) != std::string::npos) return true;
  return std::all_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return text_squeezed.find(squeeze(line)) != std::string::npos;
  });
}

}  // namespace

bool TextWalkRules::is_row_role(std::string_view role) {
  return role == "AXRow" || role == "AXCell" || role == "AXMenuItem";
}

// What a snapshot never opens, a text read skips.
bool TextWalkRules::is_skipped_role(std::string_view role) { return is_closed_role(role); }

std::vector<std::string> TextWalkRules::own_texts(const TextElementFacts& element) {
  std::vector<std::string> texts;
  for (const std::optional<std::string>* text :
       {&element.title, &element.value, &element.description}) {
    if (!*text) continue;
    std::string trimmed = trim(**text);
    // Title, value and description are taken in that order, so an equal value or description after
    // the title is dropped.
    if (trimmed.empty() || std::find(texts.begin(), texts.end(), trimmed) != texts.end()) continue;
    texts.push_back(std::move(trimmed));
  }
  return texts;
}

std::string TextWalkRules::join_cells(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line.append(" | ");
    line.append(cells[i]);
  }
  return line;
}

void TextWalkRules::add_cells(const TextElementFacts& element, std::vector<std::string>& cells) {
  for (std::string& text : own_texts(element)) {
    if (std::find(cells.begin(), cells.end(), text) == cells.end()) {
      cells.push_back(std::move(text));
    }
  }
}

bool TextWalkRules::beyond_depth(uint32_t depth) {
  // Depth 96 is still read; 97 is the first level cut.
  if (depth <= kTextReadDepthLimit) return false;
  depth_cut_ = true;
  return true;
}

void TextWalkRules::take_own_texts(const TextElementFacts& element, bool leaf,
                                   std::size_t start) {
  // The children's lines come out so that own texts go before them. truncated is cleared so
  // push_line takes lines again.
  const std::vector<std::string> taken = c_.take_lines_from(start);
  const bool truncated_before = c_.truncated;
  c_.truncated = false;

  if (leaf) {
    // The lines taken out still need their bytes, so an own text must leave room for them.
    const uint64_t reserved = TextCollector::budget_bytes(taken);
    std::string taken_joined;
    for (const std::string& line : taken) taken_joined.append(line);
    const std::string taken_squeezed = squeeze(taken_joined);
    for (const std::string& text : own_texts(element)) {
      // With no lines taken, all_of over nothing would make said_by true for every text, so it is
      // asked only when children left lines.
      if (!taken.empty() && said_by(taken, taken_squeezed, squeeze(text))) continue;
      // A line costs its size plus one. A text that does not fit is skipped, but a shorter one
      // after it may still be taken.
      if (c_.used + reserved + text.size() >= c_.max_bytes) {
        c_.truncated = true;
        continue;
      }
      c_.push_line(text);
    }
  }

  const bool truncated_by_own = c_.truncated;
  c_.truncated = false;
  // The taken lines go back with truncated cleared, so none is refused for an earlier cut; a line
  // that repeats the one before it is still dropped.
  for (const std::string& line : taken) c_.push_line(line);
  // The read stays truncated if it was before, or if an own text was skipped.
  c_.truncated = c_.truncated || truncated_by_own || truncated_before;
}

}  // namespace qf
