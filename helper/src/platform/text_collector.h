// The lines of one element text read and their budgets: a byte budget (each line counts its
// length plus one byte for its newline) and an element budget of 20000. Lines that are empty
// or repeat the line before them are dropped; once a line does not fit, the read is marked
// truncated and ordinary lines are no longer taken. Also the running line, which joins
// inline texts until something breaks the run, and squeeze, the form in which an element's
// own texts are compared with the lines of its children.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

inline constexpr uint32_t kTextElementBudget = 20000;

// The running line of inline texts. A flush takes the whole run with White_Space trimmed at
// both ends. The run is kept as that trimmed core plus the whitespace after it; once the
// core is too long to ever fit the byte budget only that fact is kept, so a long run of
// large texts cannot make it grow without bound.
class RunningLine {
 public:
  explicit RunningLine(uint64_t max_bytes) : max_bytes_(max_bytes) {}
  void append(std::string_view text);
  // The trimmed run, or nullopt when it has grown beyond the budget.
  std::optional<std::string_view> line() const;
  void clear();

 private:
  uint64_t max_bytes_;
  std::string core_;      // from the first to the last non-White_Space character
  std::string trailing_;  // White_Space after the core, kept until more text follows
  bool too_long_ = false;           // the core can no longer fit
  bool too_long_if_more_ = false;   // core + trailing whitespace can no longer fit
};

struct TextCollector {
  explicit TextCollector(uint64_t max_bytes) : max_bytes(max_bytes) {}

  // Appends the line unless the read is truncated, the line is empty or repeats the last
  // line; a line that does not fit sets truncated and is lost.
  void push_line(std::string_view line);
  // Appends the running line's text whether or not the read is truncated (a repeat is still
  // dropped, a line that does not fit still sets truncated), and empties it.
  void flush(RunningLine& running);
  // Charges one element to the element budget: false, with truncated set, when none is left.
  bool charge_element();
  // Charges `count` elements, one at a time, as far as the budget goes; truncated when it
  // runs out before all are charged.
  void charge_elements(uint32_t count);
  // Takes the lines from index `start` on out of the list, giving back their bytes.
  std::vector<std::string> take_lines_from(std::size_t start);
  // Bytes that these lines count against the budget.
  static uint64_t budget_bytes(const std::vector<std::string>& lines);
  // The lines joined with "\n".
  std::string text() const;

  std::vector<std::string> lines;
  uint64_t max_bytes;
  uint64_t used = 0;
  uint32_t node_budget = kTextElementBudget;
  uint32_t nodes_visited = 0;
  bool truncated = false;

 private:
  void append_if_fits(std::string_view line);
};

// The text without White_Space characters and without "|", for comparing texts whatever
// their spacing and cell separators.
std::string squeeze(std::string_view text);

}  // namespace qf
