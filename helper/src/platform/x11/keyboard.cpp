// Keys and typing on X11. Keys go to whichever window has the focus, so before every key pair
// — after the held keys, the lock and the caller's guard, as on a Mac — the focused window
// must belong to the target process; otherwise the sequence stops there with
// target_not_foreground, and what was posted stays posted. A pair is the modifiers down, the
// key down, the key up, the modifiers up. A key whose up could not be made is held (its
// keycode, and in `flags` the modifiers that were down with it) and let up before anything
// else goes out.
#include <X11/keysym.h>

#include <utility>

#include "platform/desktop_state.h"
#include "platform/host_side.h"
#include "platform/input.h"
#include "platform/x11/connection.h"
#include "platform/x11/key_synthesis.h"
#include "platform/x11/key_table.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr uint64_t kShiftFlag = 1;
constexpr uint64_t kControlFlag = 2;
constexpr uint64_t kAltFlag = 4;

uint64_t flag_of(x11::KeySymbol symbol) {
  switch (symbol) {
    case XK_Shift_L:
      return kShiftFlag;
    case XK_Control_L:
      return kControlFlag;
    case XK_Alt_L:
      return kAltFlag;
  }
  return 0;
}

uint64_t flags_of(const std::vector<x11::KeySymbol>& symbols) {
  uint64_t flags = 0;
  for (x11::KeySymbol symbol : symbols) flags |= flag_of(symbol);
  return flags;
}

std::vector<x11::KeySymbol> symbols_of(uint64_t flags) {
  std::vector<x11::KeySymbol> symbols;
  if (flags & kControlFlag) symbols.push_back(XK_Control_L);
  if (flags & kShiftFlag) symbols.push_back(XK_Shift_L);
  if (flags & kAltFlag) symbols.push_back(XK_Alt_L);
  return symbols;
}

Status check_key_target(const HostIdentity& host, std::optional<int32_t> target_pid) {
  if (!target_pid) return ErrorCode::target_not_foreground;
  if (descends_from_host(host, *target_pid)) return ErrorCode::host_denied;
  if (*target_pid <= 0) return ErrorCode::x11_action_failed;
  return {};
}

// Lets up the key and then its modifiers, last down first.
Status let_up(Display* display, const x11::KeyboardMap& map, KeyCode code, uint64_t flags) {
  Status result = code != 0 ? x11::post_key(display, code, false) : Status();
  const std::vector<x11::KeySymbol> modifiers = symbols_of(flags);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    const Status up = x11::post_key(display, map.modifier_code(*it), false);
    if (result.ok() && !up.ok()) result = up;
  }
  return result;
}

Status post_key_pair(HeldKeys& held, Display* display, x11::KeyboardMap& map, int32_t pid,
                     x11::KeyPlace place, const std::vector<x11::KeySymbol>& modifiers,
                     const EventGuard& guard) {
  QF_TRY(retry_held_key_releases(held));
  if (screen_locked()) return ErrorCode::screen_locked;
  QF_TRY(ask(guard));
  const std::optional<x11::ClientWindow> focused = x11::focused_window(display);
  if (!focused || focused->pid != pid) {
    return x11::connection_lost() ? ErrorCode::x11_unavailable : ErrorCode::target_not_foreground;
  }
  map.set_reader(focused->id);

  uint64_t flags = 0;
  std::vector<x11::KeySymbol> down = modifiers;
  if (place.shifted && (flags_of(modifiers) & kShiftFlag) == 0) down.push_back(XK_Shift_L);
  for (x11::KeySymbol symbol : down) {
    // A modifier that went down is let up with the key, even if a later one fails.
    const Status pressed = x11::post_key(display, map.modifier_code(symbol), true);
    if (!pressed.ok()) {
      (void)let_up(display, map, 0, flags);
      return pressed;
    }
    flags |= flag_of(symbol);
  }
  const Status pressed = x11::post_key(display, place.code, true);
  map.used(place.code);
  if (!pressed.ok()) {
    (void)let_up(display, map, 0, flags);
    return pressed;
  }
  const Status released = let_up(display, map, place.code, flags);
  map.used(place.code);
  if (!released.ok()) held.push_back(HeldKey{pid, place.code, flags});
  return released;
}

}  // namespace

bool is_key_name(std::string_view key) { return x11::named_key_symbol(key).has_value(); }

Status press_key(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view key, const std::vector<Modifier>& modifiers,
                 const EventGuard& before_pair) {
  QF_TRY(check_key_target(host, target_pid));
  if (key.empty()) return ErrorCode::action_invalid;
  auto display = x11::connection();
  QF_TRY(display);
  x11::KeyboardMap map(*display);
  const std::vector<x11::KeySymbol> held_modifiers = x11::modifier_symbols(modifiers);

  if (const std::optional<x11::KeySymbol> named = x11::named_key_symbol(key)) {
    auto place = map.place(*named);
    QF_TRY(place);
    return post_key_pair(held, *display, map, *target_pid, {place->code, false}, held_modifiers,
                         before_pair);
  }
  const std::u32string characters = decode_utf8(key);
  if (characters.empty()) return ErrorCode::action_invalid;
  const x11::KeySymbol symbol = x11::character_symbol(characters.front());
  if (!modifiers.empty()) {
    // A shortcut names a key of the keyboard: the key that has the character at any level,
    // pressed with exactly the modifiers given (cmd+A is Control and the A key).
    std::optional<x11::KeyPlace> place = map.find(symbol);
    if (!place) return ErrorCode::action_invalid;
    return post_key_pair(held, *display, map, *target_pid, {place->code, false}, held_modifiers,
                         before_pair);
  }
  auto place = map.place(symbol);
  QF_TRY(place);
  return post_key_pair(held, *display, map, *target_pid, *place, {}, before_pair);
}

Status type_text(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view text, const EventGuard& before_run) {
  QF_TRY(check_key_target(host, target_pid));
  auto display = x11::connection();
  QF_TRY(display);
  // Put back (after its hold) however typing ends: the map's destructor.
  x11::KeyboardMap map(*display);
  for (char32_t c : decode_utf8(text)) {
    auto place = map.place(x11::character_symbol(c));
    QF_TRY(place);
    QF_TRY(post_key_pair(held, *display, map, *target_pid, *place, {}, before_run));
  }
  return {};
}

Status retry_held_key_releases(HeldKeys& held) {
  if (held.empty()) return {};
  Display* display = x11::open_connection();
  if (display == nullptr) return ErrorCode::x11_unavailable;
  x11::KeyboardMap map(display);
  HeldKeys still_held;
  for (const HeldKey& key : held) {
    if (!let_up(display, map, static_cast<KeyCode>(key.code), key.flags).ok()) {
      still_held.push_back(key);
    }
  }
  held = std::move(still_held);
  return held.empty() ? Status() : Status(ErrorCode::x11_action_failed);
}

void release_held_keys(HeldKeys& held) {
  (void)retry_held_key_releases(held);
  held.clear();
}

}  // namespace qf
