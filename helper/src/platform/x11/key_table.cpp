#include "platform/x11/key_table.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <string>

namespace qf::x11 {
namespace {

struct NamedKey {
  std::string_view name;
  KeySymbol symbol;
};

constexpr std::array<NamedKey, 27> kNamedKeys{{
    {"up", XK_Up},           {"down", XK_Down},       {"left", XK_Left},
    {"right", XK_Right},     {"home", XK_Home},       {"end", XK_End},
    {"page_up", XK_Prior},   {"page_down", XK_Next},  {"tab", XK_Tab},
    {"enter", XK_Return},    {"return", XK_Return},   {"space", XK_space},
    {"escape", XK_Escape},   {"delete", XK_BackSpace}, {"forward_delete", XK_Delete},
    {"f1", XK_F1},           {"f2", XK_F2},           {"f3", XK_F3},
    {"f4", XK_F4},           {"f5", XK_F5},           {"f6", XK_F6},
    {"f7", XK_F7},           {"f8", XK_F8},           {"f9", XK_F9},
    {"f10", XK_F10},         {"f11", XK_F11},         {"f12", XK_F12},
}};

}  // namespace

std::optional<KeySymbol> named_key_symbol(std::string_view key) {
  std::string lowered(key);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == lowered) return named.symbol;
  }
  return std::nullopt;
}

KeySymbol character_symbol(char32_t character) {
  if (character == U'\t') return XK_Tab;
  if (character == U'\n') return XK_Return;
  if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff)) {
    return character;
  }
  return 0x01000000UL + character;
}

std::vector<KeySymbol> modifier_symbols(const std::vector<Modifier>& modifiers) {
  auto has = [&](Modifier m) {
    return std::find(modifiers.begin(), modifiers.end(), m) != modifiers.end();
  };
  std::vector<KeySymbol> symbols;
  if (has(Modifier::cmd) || has(Modifier::ctrl)) symbols.push_back(XK_Control_L);
  if (has(Modifier::shift)) symbols.push_back(XK_Shift_L);
  if (has(Modifier::alt)) symbols.push_back(XK_Alt_L);
  return symbols;
}

}  // namespace qf::x11
