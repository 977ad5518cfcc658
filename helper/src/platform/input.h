// The platform seam, input: the pointer and the keyboard, each event posted only after the
// desktop has been read again, and read back where that can be done.
//
// Pointer: no button or wheel event is posted on trust. Before every one the screen must be
// unlocked, and the displays, the foreground window (where it lies included) and the window
// under the pointer must still be the ones recorded for the host's capture, and none of them
// may belong to the host.
//
// Keys: delivered to the target application only. Nothing is posted to the host or to any of
// its descendants. Before every key-down/key-up pair the screen must be unlocked (a keystroke
// on a locked screen lands in its password field) and the caller's guard must agree; the key
// up follows its key down without a new test. The first failure stops the sequence; what was
// already posted stays posted.
//
// A button or key that went down and could not be let up is held (HeldButtons, HeldKeys,
// which the session keeps while open): every later action tries its release first and
// nothing new goes out while it still cannot be made; the end of the open state tries once
// more.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/event_guard.h"
#include "protocol/desktop_records.h"
#include "protocol/geometry.h"
#include "protocol/host_identity.h"
#include "protocol/request.h"
#include "protocol/result.h"

namespace qf {

// A mouse button a click pressed and has not yet released. Empty at rest; a click appends
// its button just before it goes down and removes it after the release has been posted.
struct HeldButton {
  MouseButton button = MouseButton::left;
  bool operator==(const HeldButton&) const = default;
};
using HeldButtons = std::vector<HeldButton>;

// A key a key down pressed in an application and whose key up could not be made: the pid it
// went to, and the key and modifier state in the platform's own numbering.
struct HeldKey {
  int32_t pid = 0;
  uint32_t code = 0;
  uint64_t flags = 0;
  bool operator==(const HeldKey&) const = default;
};
using HeldKeys = std::vector<HeldKey>;

// A point in the platform's global desktop coordinates.
struct DesktopPoint {
  double x = 0;
  double y = 0;
};

// A move that arrived: the global point it aimed at and the window under the location read
// back there.
struct PointerArrival {
  DesktopPoint target;
  WindowKey under;
};

// ---------------------------------------------------------------- pointer
// Moves the pointer to origin + offset and reports where it arrived; target_not_foreground
// when it never showed there.
Result<PointerArrival> move_pointer(ScreenPoint target);
// A click at `at`, where the pointer arrived (press, recheck, release — the release is posted
// whatever the recheck found; both carry `at`, so a pointer moved meanwhile cannot take the
// click elsewhere), or a scroll (one line step per event, vertical first, `before_step` and a
// recheck before each). The recheck: the lock, the desktop against `recorded`, the window
// under the pointer against `expected_window`, the host's windows.
Status perform_pointer_action(HeldButtons& held, const HostIdentity& host, const Action& action,
                              DesktopPoint at, const PointerDesktopState& recorded,
                              uint64_t expected_window, const EventGuard& before_step = {});
// Posts the release of every held button at the current pointer location. A release that
// cannot be made stays held: the platform's action failure then, and the next try posts it.
Status retry_held_releases(HeldButtons& held);
// The last try, when the open state ends: the list is empty afterwards whatever went out.
void release_held_buttons(HeldButtons& held);

// ---------------------------------------------------------------- keys
// One of the protocol's named keys ("page_down", "f5", ... in any ASCII case).
bool is_key_name(std::string_view key);
// One key: a named key with the modifiers, or a character key. target_not_foreground (no
// pid), host_denied, action_invalid (a character that cannot be typed with those
// modifiers), screen_locked, the platform's action failure, or the guard's code.
Status press_key(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view key, const std::vector<Modifier>& modifiers,
                 const EventGuard& before_pair = {});
// A text, in runs; a tab or a line feed is pressed as the Tab or Return key. The lock and the
// guard are asked before every run and every Tab or Return key, so a desktop that changes
// while a long text goes out stops it there. Errors as press_key.
Status type_text(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view text, const EventGuard& before_run = {});
// Posts the key up of every held key. One that cannot be made stays held: the platform's
// action failure then, and the next try posts it.
Status retry_held_key_releases(HeldKeys& held);
// The last try, when the open state ends: the list is empty afterwards whatever went out.
void release_held_keys(HeldKeys& held);

}  // namespace qf
