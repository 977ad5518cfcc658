// Keyboard synthesis: one key with modifiers, or a text, delivered as key events to the
// target application's process only (never to the system-wide event stream). Nothing is
// posted to the host or to any of its descendants. Every event comes from a fresh event
// source of the HID system state and is followed by a 12 ms pause through the platform
// clock, which is what paces delivery. Before every key-down/key-up pair the screen must be
// unlocked (a keystroke on a locked screen lands in its password field) and the caller's
// guard must agree; the key up follows its key down without a new test. The first failure
// stops the sequence; what was already posted stays posted. A key down whose up cannot be
// made is kept in the held keys: every later key pair, pointer action and the end of the open
// state try its key up first, and nothing new goes out while it still cannot be made.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/frameworks.h"
#include "platform/macos/event_guard.h"
#include "platform/macos/held_keys.h"
#include "protocol/host_identity.h"
#include "protocol/request.h"
#include "protocol/result.h"

namespace qf {

inline constexpr uint64_t kKeyPacingNs = 12000000;  // after every posted key event
inline constexpr std::size_t kTypingRunScalars = 8;  // characters carried by one event pair

// Posts one key event to the pid, with the given flags (always set, so 0 clears them all)
// and, when `text` is not empty, that UTF-16 text attached; then pauses 12 ms.
// macos_action_failed when no event source or event can be made.
Status post_key_event(int32_t pid, CGKeyCode code, bool down, CGEventFlags flags,
                      std::u16string_view text = {});

// One key: a named key ("page_down", "f5", ... any ASCII case) with the modifiers' flags, or
// a character key. A mapped character without modifiers carries the key itself as its text
// (so "A" types a capital A); an unmapped character is typed as text on key code 0, and is
// refused with modifiers. target_not_foreground (no pid), host_denied, macos_action_failed
// (negative pid, no source or event), action_invalid (empty key, unmapped with modifiers),
// screen_locked, or the guard's code.
Status press_key(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view key, const std::vector<Modifier>& modifiers,
                 const EventGuard& before_pair = {});

// A text: runs of at most eight characters go out as one key-down/key-up pair on key code 0
// carrying the run; a tab or a line feed ends the run and is pressed as the Tab or Return
// key. Characters above U+FFFF travel as surrogate pairs and count as one character.
// The lock and the guard are asked before every run and every Tab or Return key, so a
// desktop that changes while a long text goes out stops it there. Errors as press_key.
Status type_text(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view text, const EventGuard& before_run = {});

// Posts the key up of every held key. One that cannot be made stays held:
// macos_action_failed then, and the next try posts it.
Status retry_held_key_releases(HeldKeys& held);
// The last try, when the open state ends: the list is empty afterwards whatever went out.
void release_held_keys(HeldKeys& held);

}  // namespace qf
