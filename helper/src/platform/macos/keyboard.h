// Keyboard synthesis on the Mac (the key half of platform/input.h): key events delivered to
// the target application's process only (never to the system-wide event stream). Every event
// comes from a fresh event source of the HID system state and is followed by a 12 ms pause
// through the platform clock, which is what paces delivery.
//
// press_key: a named key with the modifiers' flags, or a character key. A mapped character
// without modifiers carries the key itself as its text (so "A" types a capital A); an
// unmapped character is typed as text on key code 0, and is refused with modifiers
// (action_invalid). macos_action_failed for a negative pid or when no source or event can be
// made.
//
// type_text: runs of at most eight characters go out as one key-down/key-up pair on key code
// 0 carrying the run; a tab or a line feed ends the run and is pressed as the Tab or Return
// key. Characters above U+FFFF travel as surrogate pairs and count as one character.
//
// Held keys carry the Mac's virtual key code and event flags.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/frameworks.h"
#include "platform/input.h"
#include "protocol/result.h"

namespace qf {

inline constexpr uint64_t kKeyPacingNs = 12000000;  // after every posted key event
inline constexpr std::size_t kTypingRunScalars = 8;  // characters carried by one event pair

// Posts one key event to the pid, with the given flags (always set, so 0 clears them all)
// and, when `text` is not empty, that UTF-16 text attached; then pauses 12 ms.
// macos_action_failed when no event source or event can be made.
Status post_key_event(int32_t pid, CGKeyCode code, bool down, CGEventFlags flags,
                      std::u16string_view text = {});

}  // namespace qf
