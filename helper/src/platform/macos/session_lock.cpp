// The screen-lock test over the login session's dictionary.
#include "platform/macos/cf_ref.h"
#include "platform/macos/cf_values.h"
#include "platform/macos/system_state.h"

namespace qf {

std::optional<bool> session_flag(CFDictionaryRef dictionary, std::string_view key) {
  const CFRef<CFStringRef> name = make_cf_string(key);
  const CFTypeRef value = CFDictionaryGetValue(dictionary, name.get());
  if (is_cf_type(value, CFBooleanGetTypeID())) {
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
  }
  if (const std::optional<int64_t> number = exact_int64_of(value)) return *number != 0;
  return std::nullopt;  // absent, null, an unreadable number or another type
}

bool screen_locked() {
  const auto dictionary = CFRef<CFDictionaryRef>::adopt(CGSessionCopyCurrentDictionary());
  // Without a login session nobody is at the screen: treat it as locked.
  if (!dictionary) return true;
  if (session_flag(dictionary.get(), "CGSSessionScreenIsLocked") == true) return true;
  return session_flag(dictionary.get(), "kCGSSessionOnConsoleKey") == false;
}

}  // namespace qf
