/*
 * Builds the comparison key for a menu title: trimmed, with every "…" and "..." removed, trailing
 * dots dropped, and lowercased.
 */
#include "protocol/menu_titles.h"

#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

}  // namespace

std::string menu_title_key(std::string_view title) {
  std::string text = trim(title);
  for (std::size_t at = text.find(kEllipsis); at != std::string::npos; at = text.find(kEllipsis, at)) {
    text.erase(at, kEllipsis.size());
  }
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Dots are consumed in groups of three from the left, so "Export...." leaves "Export." and the
    // trailing dot is then removed.
    if (text.compare(i, 3, "...") == 0) {
      i += 3;
    } else {
      kept.push_back(text[i++]);
    }
  }
  while (!kept.empty() && kept.back() == '.') kept.pop_back();
  return lowercase(kept);
}

}  // namespace qf
