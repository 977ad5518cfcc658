#include "platform/macos/key_codes.h"

#include <array>
#include <string>
#include <utility>

#include "platform/input.h"

namespace qf {
namespace {

struct NamedKey {
  std::string_view name;
  CGKeyCode code;
};

constexpr std::array<NamedKey, 27> kNamedKeys{{
    {"up", 126},        {"down", 125},       {"left", 123},
    {"right", 124},     {"home", 115},       {"end", 119},
    {"page_up", 116},   {"page_down", 121},  {"tab", kTabKeyCode},
    {"enter", kReturnKeyCode}, {"return", kReturnKeyCode}, {"space", 49},
    {"escape", 53},     {"delete", 51},      {"forward_delete", 117},
    {"f1", 122},        {"f2", 120},         {"f3", 99},
    {"f4", 118},        {"f5", 96},          {"f6", 97},
    {"f7", 98},         {"f8", 100},         {"f9", 101},
    {"f10", 109},       {"f11", 103},        {"f12", 111},
}};

struct CharacterKey {
  char character;
  CGKeyCode code;
};

constexpr std::array<CharacterKey, 48> kCharacterKeys{{
    {'a', 0},   {'b', 11},  {'c', 8},   {'d', 2},   {'e', 14},  {'f', 3},   {'g', 5},
    {'h', 4},   {'i', 34},  {'j', 38},  {'k', 40},  {'l', 37},  {'m', 46},  {'n', 45},
    {'o', 31},  {'p', 35},  {'q', 12},  {'r', 15},  {'s', 1},   {'t', 17},  {'u', 32},
    {'v', 9},   {'w', 13},  {'x', 7},   {'y', 16},  {'z', 6},   {'0', 29},  {'1', 18},
    {'2', 19},  {'3', 20},  {'4', 21},  {'5', 23},  {'6', 22},  {'7', 26},  {'8', 28},
    {'9', 25},  {'-', 27},  {'=', 24},  {'+', 24},  {'[', 33},  {']', 30},  {';', 41},
    {'\'', 39}, {'\\', 42}, {',', 43},  {'.', 47},  {'/', 44},  {'`', 50},
}};

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::optional<CGKeyCode> named_key_code(std::string_view key) {
  // No name is longer than "forward_delete"; longer keys cannot match.
  if (key.size() > 14) return std::nullopt;
  std::string lowered(key);
  for (char& c : lowered) c = ascii_lower(c);
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == lowered) return named.code;
  }
  return std::nullopt;
}

std::optional<CGKeyCode> character_key_code(char32_t character) {
  if (character >= 0x80) return std::nullopt;
  const char lowered = ascii_lower(static_cast<char>(character));
  for (const CharacterKey& key : kCharacterKeys) {
    if (key.character == lowered) return key.code;
  }
  return std::nullopt;
}

CGEventFlags modifier_flags(const std::vector<Modifier>& modifiers) {
  CGEventFlags flags = 0;
  for (Modifier modifier : modifiers) {
    switch (modifier) {
      case Modifier::cmd: flags |= kCGEventFlagMaskCommand; break;
      case Modifier::shift: flags |= kCGEventFlagMaskShift; break;
      case Modifier::alt: flags |= kCGEventFlagMaskAlternate; break;
      case Modifier::ctrl: flags |= kCGEventFlagMaskControl; break;
    }
  }
  return flags;
}

bool is_key_name(std::string_view key) { return named_key_code(key).has_value(); }

}  // namespace qf
