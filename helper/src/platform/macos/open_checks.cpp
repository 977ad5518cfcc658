// What `open` checks on the Mac, in this order: the accessibility permission, the host
// process, the displays, and an event source for input. Also the platform's name.
#include <limits>

#include "platform/desktop_state.h"
#include "platform/frameworks.h"
#include "platform/macos/cf_ref.h"
#include "platform/macos/system_state.h"
#include "platform/process_info.h"

namespace qf {

const char* platform_name() { return "darwin-quartz"; }

Result<HostIdentity> open_desktop(uint32_t host_pid) {
  if (!AXIsProcessTrusted()) return ErrorCode::macos_accessibility_denied;

  if (host_pid > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    return ErrorCode::host_denied;
  }
  const auto host = read_process_info(static_cast<int32_t>(host_pid));
  if (!host) return ErrorCode::host_denied;

  if (!active_displays().ok()) return ErrorCode::macos_display_unavailable;
  if (!CFRef<CGEventSourceRef>::adopt(CGEventSourceCreate(kCGEventSourceStateHIDSystemState))) {
    return ErrorCode::macos_action_failed;
  }
  return HostIdentity{host->pid, host->start_us};
}

}  // namespace qf
