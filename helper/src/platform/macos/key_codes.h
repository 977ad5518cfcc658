// The virtual key codes of the macOS ANSI keyboard that key synthesis uses: the named keys
// (arrows, paging, editing keys, F1 to F12), the character keys of the main block, and the
// event flags of the four modifiers. Pure tables; nothing here posts anything.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/frameworks.h"
#include "protocol/request.h"

namespace qf {

inline constexpr CGKeyCode kTabKeyCode = 48;
inline constexpr CGKeyCode kReturnKeyCode = 36;

// The code of a named key ("up", "page_down", "f12", ...), compared after ASCII lowercasing
// of the whole key, so "PAGE_UP" names page_up. "enter" is the main Return key, not the
// keypad's Enter. nullopt for anything that is not one of the 27 names.
std::optional<CGKeyCode> named_key_code(std::string_view key);

// The code of the key that types this character on an ANSI keyboard, after ASCII lowercasing
// ("A" shares the code of "a"; "+" shares the code of "="). nullopt for unmapped characters.
std::optional<CGKeyCode> character_key_code(char32_t character);

// The OR of the modifiers' event flags; repeats change nothing, an empty list gives 0.
CGEventFlags modifier_flags(const std::vector<Modifier>& modifiers);

}  // namespace qf
