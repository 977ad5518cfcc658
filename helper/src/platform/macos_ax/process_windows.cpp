// Activation by process and title on the Mac: the windows of the processes considered, read
// from the window server and each application, and raising the chosen one.
#include <algorithm>
#include <limits>
#include <unordered_set>

#include "platform/access_budget.h"
#include "platform/clock.h"
#include "platform/host_side.h"
#include "platform/macos_ax/app_windows.h"

namespace qf {
namespace {

// The processes whose windows an activation by process and title considers: the named pid
// and its ancestors, or every owner of an ordinary window, front to back, each once.
std::vector<uint32_t> processes_to_consider(std::optional<uint32_t> pid,
                                            const WindowServerView& server) {
  std::vector<uint32_t> pids;
  if (pid) {
    pids.push_back(*pid);
    for (uint32_t ancestor : ancestors_of(*pid)) {
      if (std::find(pids.begin(), pids.end(), ancestor) == pids.end()) pids.push_back(ancestor);
    }
    return pids;
  }
  std::unordered_set<uint32_t> seen;
  for (const WindowServerRow& row : server.all) {
    if (row.layer == 0 && row.number >= 2 && seen.insert(row.owner_pid).second) {
      pids.push_back(row.owner_pid);
    }
  }
  return pids;
}

// The windows of the processes that a listing would show (minimized ones included, since
// activation brings them back), as activation candidates.
ProcessWindows activation_candidates(const HostIdentity& host, const std::vector<uint32_t>& pids,
                                     const WindowServerView& server) {
  ProcessWindows found;
  for (uint32_t pid : pids) {
    if (!access_time_left()) {
      found.out_of_time = true;
      break;
    }
    const std::optional<int32_t> process = process_pid(pid);
    const bool host_owned = process && descends_from_host(host, *process);
    const AppAccessibility app = process ? read_app_windows(*process) : AppAccessibility{};
    if (!access_time_left()) {
      found.out_of_time = true;  // time ran out while it answered: what it said may be partial
      break;
    }
    const std::optional<std::string>& app_name = app.title;
    found.app_names.emplace_back(pid, app_name);
    for (const AxWindow& window : app.windows) {
      if (listed_row(server, window, pid, true) == nullptr) continue;
      int64_t area = 0;
      if (!window.minimized && window.bounds) {
        area = int64_t{std::max((*window.bounds)[2], 0)} * std::max((*window.bounds)[3], 0);
      }
      found.candidates.push_back(ActivationCandidate{window.title, app_name, pid,
                                                     window.window_number, area, false,
                                                     host_owned});
    }
  }
  return found;
}

}  // namespace

Result<ProcessWindows> process_windows(const HostIdentity& host, std::optional<uint32_t> pid) {
  const Result<WindowServerView> server = read_window_server();
  QF_TRY(server);
  return activation_candidates(host, processes_to_consider(pid, *server), *server);
}

Result<ActivatedWindow> raise_window(const ActivationCandidate& chosen,
                                     const std::optional<std::string>& known_app_name) {
  const uint32_t pid = *chosen.pid;
  const std::optional<uint32_t> number =
      chosen.window_number <= std::numeric_limits<uint32_t>::max()
          ? std::optional<uint32_t>(static_cast<uint32_t>(chosen.window_number))
          : std::nullopt;
  if (!raise_app_window(static_cast<int32_t>(pid), number).ok()) {
    return ErrorCode::activate_failed;
  }

  for (int check = 0; check < kActivationChecks; ++check) {
    if (!access_time_left()) return ErrorCode::activate_failed;
    const Result<std::optional<WindowKey>> foreground = foreground_window();
    QF_TRY(foreground);
    if (*foreground && (*foreground)->window == chosen.window_number) {
      ActivatedWindow activated;
      activated.window_number = chosen.window_number;
      activated.pid = (*foreground)->pid;
      activated.title = chosen.title;
      activated.app_name = application_title(known_app_name, static_cast<int32_t>(pid));
      return activated;
    }
    pause_ms(kActivationPauseMs);
  }
  return ErrorCode::activate_failed;
}

}  // namespace qf
