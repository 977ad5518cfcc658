#include "session/open_requests.h"

#include <cstdint>
#include <limits>

#include "platform/cf_ref.h"
#include "platform/frameworks.h"
#include "platform/macos/keyboard.h"
#include "platform/macos/pointer.h"
#include "platform/macos/process_info.h"
#include "platform/macos/system_state.h"
#include "platform/macos_ax/access.h"

namespace qf {

Outcome handle_open(Session& session, const Open&) {
  if (!session.hello_done || session.open) return ErrorCode::invalid_state;
  if (!AXIsProcessTrusted()) return ErrorCode::macos_accessibility_denied;

  if (session.host_pid > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    return ErrorCode::host_denied;
  }
  const auto host = read_process_info(static_cast<int32_t>(session.host_pid));
  if (!host) return ErrorCode::host_denied;

  if (!active_displays().ok()) return ErrorCode::macos_display_unavailable;
  if (!CFRef<CGEventSourceRef>::adopt(CGEventSourceCreate(kCGEventSourceStateHIDSystemState))) {
    return ErrorCode::macos_action_failed;
  }

  session.open = OpenState{HeldButtons{}, HostIdentity{host->pid, host->start_us}};
  return Outcome::success();
}

Outcome handle_a11y_probe(Session&, const A11yProbe&) {
  QF_TRY(probe_accessibility());
  return Outcome::success();
}

void end_open_state(Session& session) {
  release_held_keys(session.held_keys);
  if (!session.open) return;
  release_held_buttons(session.open->held_buttons);
  session.switches.put_back();
  session.open.reset();
}

}  // namespace qf
