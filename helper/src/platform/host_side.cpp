#include "platform/host_side.h"

#include <algorithm>
#include <limits>

#include "diagnostics/refusal_details.h"
#include "platform/process_info.h"

namespace qf {
namespace {

// A parent chain longer than this is a loop or a corrupt table, never a real process tree.
constexpr int kMaxAncestryWalk = 128;
constexpr std::size_t kMaxAncestors = 3;

bool owned_by_host(const HostIdentity& host, const WindowKey& window) {
  return window.pid.has_value() && descends_from_host(host, *window.pid);
}

// The host was started by the application it works for (often through a launcher), or runs
// in a helper process whose parent owns the windows: that application is the host's too.
// Walks up from the host while the host is still the process it was at open; pid 1 and a
// process whose parent cannot be read end the walk without counting.
bool is_host_ancestor(const HostIdentity& host, int32_t pid) {
  const std::optional<ProcessInfo> self = read_process_info(host.pid);
  if (!self || self->start_us != host.start_us) return false;
  int32_t current = self->ppid;
  for (int examined = 0; examined < kMaxAncestryWalk; ++examined) {
    if (current <= 1) return false;
    const std::optional<ProcessInfo> info = read_process_info(current);
    if (!info || info->ppid <= 0 || info->ppid == current) return false;
    if (!read_process_info(info->ppid)) return false;
    if (current == pid) return true;
    current = info->ppid;
  }
  return false;
}

}  // namespace

bool descends_from_host(const HostIdentity& host, int32_t pid) {
  if (is_host_ancestor(host, pid)) return true;
  int32_t current = pid;
  for (int examined = 0; examined < kMaxAncestryWalk; ++examined) {
    if (current < 0) return false;
    const std::optional<ProcessInfo> info = read_process_info(current);
    if (!info) return false;
    // A pid alone is not the host: a process that reused the host's pid started later.
    if (info->pid == host.pid && info->start_us == host.start_us) return true;
    if (info->ppid == 0 || info->ppid == current) return false;
    current = info->ppid;
  }
  return false;
}

namespace {

Status pointer_target_verdict(const HostIdentity& host, const WindowKey& pointer_window,
                              const std::optional<WindowKey>& foreground,
                              const std::vector<uint64_t>& host_windows) {
  if (!foreground) return ErrorCode::target_not_foreground;
  if (owned_by_host(host, pointer_window) || owned_by_host(host, *foreground)) {
    return ErrorCode::host_denied;
  }
  const auto is_host_window = [&host_windows](uint64_t number) {
    return std::find(host_windows.begin(), host_windows.end(), number) != host_windows.end();
  };
  if (is_host_window(pointer_window.window) || is_host_window(foreground->window)) {
    return ErrorCode::host_denied;
  }
  if (pointer_window.window != foreground->window) return ErrorCode::target_not_foreground;
  return {};
}

}  // namespace

Status check_pointer_target(const HostIdentity& host, const WindowKey& pointer_window,
                            const std::optional<WindowKey>& foreground,
                            const std::vector<uint64_t>& host_windows) {
  return explained(pointer_target_verdict(host, pointer_window, foreground, host_windows),
                   "pointer_target",
                   [&] { return target_difference(host, pointer_window, foreground, host_windows); });
}

std::vector<int32_t> process_ancestors(int32_t pid) {
  std::vector<int32_t> ancestors;
  int32_t current = pid;
  while (ancestors.size() < kMaxAncestors) {
    const std::optional<ProcessInfo> info = read_process_info(current);
    if (!info || info->ppid == 0 || info->ppid == current) break;
    ancestors.push_back(info->ppid);
    current = info->ppid;
  }
  return ancestors;
}

std::optional<int32_t> process_pid(uint32_t pid) {
  if (pid > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  return static_cast<int32_t>(pid);
}

std::vector<uint32_t> ancestors_of(uint32_t pid) {
  std::vector<uint32_t> ancestors;
  if (const std::optional<int32_t> process = process_pid(pid)) {
    for (int32_t ancestor : process_ancestors(*process)) {
      ancestors.push_back(static_cast<uint32_t>(ancestor));
    }
  }
  return ancestors;
}

}  // namespace qf
