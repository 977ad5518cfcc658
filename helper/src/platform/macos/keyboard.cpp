#include "platform/macos/keyboard.h"

#include <string>
#include <utility>

#include "diagnostics/request_counters.h"
#include "platform/macos/cf_ref.h"
#include "platform/clock.h"
#include "platform/macos/key_codes.h"
#include "platform/macos/system_state.h"
#include "protocol/unicode_text.h"

namespace qf {
namespace {

// Refuses before anything is posted: no target, the host or a descendant of it, or a pid
// that cannot be a process.
Status check_key_target(const HostIdentity& host, std::optional<int32_t> target_pid) {
  if (!target_pid) return ErrorCode::target_not_foreground;
  if (descends_from_host(host, *target_pid)) return ErrorCode::host_denied;
  if (*target_pid < 0) return ErrorCode::macos_action_failed;
  return {};
}

std::u16string to_utf16(std::u32string_view characters) {
  std::u16string out;
  out.reserve(characters.size() * 2);
  for (char32_t c : characters) {
    if (c >= 0x10000) {
      const char32_t offset = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Every held key let up first, the screen unlocked and the guard agreeing, key down, then key
// up; the up is not posted when the down failed, and stays held when it cannot be made.
Status post_key_pair(HeldKeys& held, int32_t pid, CGKeyCode code, CGEventFlags flags,
                     const EventGuard& guard, std::u16string_view text = {}) {
  QF_TRY(retry_held_key_releases(held));
  if (screen_locked()) return ErrorCode::screen_locked;
  QF_TRY(ask(guard));
  QF_TRY(post_key_event(pid, code, true, flags, text));
  const Status released = post_key_event(pid, code, false, flags, text);
  if (!released.ok()) held.push_back(HeldKey{pid, code, flags});
  return released;
}

}  // namespace

Status post_key_event(int32_t pid, CGKeyCode code, bool down, CGEventFlags flags,
                      std::u16string_view text) {
  auto source = CFRef<CGEventSourceRef>::adopt(
      CGEventSourceCreate(kCGEventSourceStateHIDSystemState));
  if (!source) return ErrorCode::macos_action_failed;
  auto event = CFRef<CGEventRef>::adopt(CGEventCreateKeyboardEvent(source.get(), code, down));
  source.reset();
  if (!event) return ErrorCode::macos_action_failed;
  CGEventSetFlags(event.get(), flags);
  if (!text.empty()) {
    CGEventKeyboardSetUnicodeString(event.get(), static_cast<UniCharCount>(text.size()),
                                    reinterpret_cast<const UniChar*>(text.data()));
  }
  CGEventPostToPid(pid, event.get());
  count_event_posted();
  pause_ns(kKeyPacingNs);
  return {};
}

Status press_key(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view key, const std::vector<Modifier>& modifiers,
                 const EventGuard& before_pair) {
  QF_TRY(check_key_target(host, target_pid));
  const int32_t pid = *target_pid;
  if (key.empty()) return ErrorCode::action_invalid;
  const CGEventFlags flags = modifier_flags(modifiers);

  if (const std::optional<CGKeyCode> named = named_key_code(key)) {
    return post_key_pair(held, pid, *named, flags, before_pair);
  }
  const std::u32string characters = decode_utf8(key);
  const std::optional<CGKeyCode> mapped = character_key_code(characters.front());
  if (!modifiers.empty()) {
    // A shortcut needs a real key: typing a character as text cannot carry modifiers.
    if (!mapped) return ErrorCode::action_invalid;
    return post_key_pair(held, pid, *mapped, flags, before_pair);
  }
  return post_key_pair(held, pid, mapped.value_or(0), 0, before_pair, to_utf16(characters));
}

Status type_text(HeldKeys& held, const HostIdentity& host, std::optional<int32_t> target_pid,
                 std::string_view text, const EventGuard& before_run) {
  QF_TRY(check_key_target(host, target_pid));
  const int32_t pid = *target_pid;
  std::u32string run;
  const auto flush = [&]() -> Status {
    if (run.empty()) return {};
    const std::u16string units = to_utf16(run);
    run.clear();
    return post_key_pair(held, pid, 0, 0, before_run, units);
  };

  for (char32_t c : decode_utf8(text)) {
    if (c == U'\t' || c == U'\n') {
      QF_TRY(flush());
      QF_TRY(
          post_key_pair(held, pid, c == U'\t' ? kTabKeyCode : kReturnKeyCode, 0, before_run));
    } else {
      run.push_back(c);
      if (run.size() == kTypingRunScalars) QF_TRY(flush());
    }
  }
  return flush();
}

Status retry_held_key_releases(HeldKeys& held) {
  HeldKeys still_held;
  for (const HeldKey& key : held) {
    // A key up that cannot be made keeps its key; the others still go out.
    if (!post_key_event(key.pid, static_cast<CGKeyCode>(key.code), false, key.flags).ok()) still_held.push_back(key);
  }
  held = std::move(still_held);
  return held.empty() ? Status() : Status(ErrorCode::macos_action_failed);
}

void release_held_keys(HeldKeys& held) {
  (void)retry_held_key_releases(held);
  held.clear();  // nothing comes after this try
}

}  // namespace qf
