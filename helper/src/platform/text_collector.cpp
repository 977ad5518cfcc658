/*
 * Keeps the lines of a text read within a byte budget and an element budget, and builds a run of
 * inline texts before it becomes one line. RunningLine::append grows a trimmed core and holds
 * trailing whitespace aside, so a flushed line never ends in spaces. push_line and flush both go
 * through append_if_fits, which drops empty and repeated lines and marks the read truncated when a
 * line does not fit.
 */
#include "platform/text_collector.h"

#include "protocol/unicode_text.h"

namespace qf {

void RunningLine::append(std::string_view text) {
  if (too_long_) return;
  const std::string trimmed = trim(text);
  if (trimmed.empty()) {
    // Whitespace alone never starts a run. Once core plus trailing has reached the limit, more
    // whitespace is not kept.
    if (!core_.empty() && !too_long_if_more_) trailing_.append(text);
  } else {
    // trim() keeps the text from its first non-White_Space character, which is where the
    // trimmed text first occurs.
    const std::size_t begin = text.find(trimmed);
    const std::size_t end = begin + trimmed.size();
    if (!core_.empty()) {
      // Core plus trailing already reached the limit, so any further non-White_Space text cannot
      // fit.
      if (too_long_if_more_) {
        too_long_ = true;
        return;
      }
      // Whitespace between the previous core and this text (the held trailing part and the text's
      // leading part) joins the core only now that text follows it.
      core_.append(trailing_);
      core_.append(text.substr(0, begin));
    }
    core_.append(trimmed);
    trailing_.assign(text.substr(end));
  }
  // A line needs its length plus one byte for the newline.
  if (core_.empty()) return;
  // A line costs its size plus one, so with max_bytes 10 a 10-byte core can never fit and a 9-byte
  // core still can.
  if (core_.size() >= max_bytes_) {
    too_long_ = true;
    core_.clear();
    trailing_.clear();
  } else if (core_.size() + trailing_.size() >= max_bytes_) {
    too_long_if_more_ = true;
    trailing_.clear();
  }
}

std::optional<std::string_view> RunningLine::line() const {
  if (too_long_) return std::nullopt;
  return std::string_view(core_);
}

void RunningLine::clear() {
  core_.clear();
  trailing_.clear();
  too_long_ = false;
  too_long_if_more_ = false;
}

void TextCollector::append_if_fits(std::string_view line) {
  if (line.empty() || (!lines.empty() && lines.back() == line)) return;
  // Example: max_bytes 10 and used 4; a 5-byte line costs 6 and just fits, because 10 <= 10.
  if (used + line.size() + 1 <= max_bytes) {
    lines.emplace_back(line);
    used += line.size() + 1;
  } else {
    truncated = true;
  }
}

void TextCollector::push_line(std::string_view line) {
  if (truncated) return;
  append_if_fits(line);
}

void TextCollector::flush(RunningLine& running) {
  const std::optional<std::string_view> line = running.line();
  if (!line) {
    truncated = true;  // longer than the whole budget: it can never fit
  } else {
    append_if_fits(*line);
  }
  // The run is emptied even when its line was lost, so the next run starts fresh.
  running.clear();
}

bool TextCollector::charge_element() {
  if (node_budget == 0) {
    truncated = true;
    return false;
  }
  --node_budget;
  ++nodes_visited;
  return true;
}

void TextCollector::charge_elements(uint32_t count) {
  for (; count > 0; --count) {
    if (!charge_element()) return;
  }
}

std::vector<std::string> TextCollector::take_lines_from(std::size_t start) {
  // start must be at most lines.size(); the moved-out lines stop counting against used.
  std::vector<std::string> taken(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(start)),
                                 std::make_move_iterator(lines.end()));
  lines.resize(start);
  used -= budget_bytes(taken);
  return taken;
}

uint64_t TextCollector::budget_bytes(const std::vector<std::string>& lines) {
  uint64_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 1;
  return bytes;
}

std::string TextCollector::text() const {
  std::string out;
  // Lines are never empty, so n joined lines take used minus one bytes: one newline fewer than
  // they were charged.
  if (used > 0) out.reserve(used - 1);
  for (const std::string& line : lines) {
    if (!out.empty()) out.push_back('\n');
    out.append(line);
  }
  return out;
}

std::string squeeze(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : decode_utf8(text)) {
    if (c != U'|' && !is_white_space(c)) append_utf8(out, c);
  }
  return out;
}

}  // namespace qf
