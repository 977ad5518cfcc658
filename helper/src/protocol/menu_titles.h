// How menu titles are compared with the entries of a menu path, on every platform: trimmed,
// without ellipses ("…" or "..."), without trailing full stops, lowercased. No second trim:
// a title with a space before its closing "…" keeps that space.
#pragma once

#include <string>
#include <string_view>

namespace qf {

std::string menu_title_key(std::string_view title);

}  // namespace qf
