// The keys of the protocol on X11, as keysyms: the named keys, the modifiers, and the keysym
// of any character. The Mac's `cmd` is Control here, the modifier of shortcuts on Linux
// desktops (cmd+c copies). Pure tables; the keyboard map decides which keycodes they become.
//
//   up down left right home end page_up page_down -> Up Down Left Right Home End Prior Next
//   tab enter return space escape                  -> Tab Return Return space Escape
//   delete forward_delete                          -> BackSpace Delete
//   f1 … f12                                       -> F1 … F12
//   modifiers cmd ctrl shift alt                   -> Control_L Control_L Shift_L Alt_L
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "protocol/request.h"

namespace qf::x11 {

using KeySymbol = unsigned long;  // an X keysym

// A named key, compared after ASCII lowercasing; nullopt for anything else.
std::optional<KeySymbol> named_key_symbol(std::string_view key);
// The keysym that types the character: Latin-1 characters are their own keysyms, others
// 0x01000000 + the code point. Tab and line feed are the Tab and Return keys.
KeySymbol character_symbol(char32_t character);
// The modifier keys to hold, once each, in a fixed order.
std::vector<KeySymbol> modifier_symbols(const std::vector<Modifier>& modifiers);

}  // namespace qf::x11
