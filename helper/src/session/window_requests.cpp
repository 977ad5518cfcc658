#include "session/window_requests.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <unordered_set>

#include "platform/clock.h"
#include "platform/macos/system_state.h"
#include "platform/macos_ax/app_windows.h"
#include "protocol/geometry.h"

namespace qf {
namespace {

void put_text(nlohmann::json& object, const char* key, const std::optional<std::string>& text) {
  if (text) object[key] = *text;
}

nlohmann::json activation_result(const ActivatedWindow& window,
                                 const std::optional<std::string>& window_id) {
  nlohmann::json result = nlohmann::json::object();
  put_text(result, "app_name", window.app_name);
  if (window.pid) result["pid"] = *window.pid;
  result["window"] = window.window_number;
  put_text(result, "window_id", window_id);
  put_text(result, "window_title", window.title);
  return result;
}

std::vector<WindowCandidate> matching(const std::vector<WindowCandidate>& candidates,
                                      std::optional<uint32_t> pid,
                                      const std::optional<std::string>& title) {
  std::vector<WindowCandidate> kept;
  std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept),
               [&](const WindowCandidate& candidate) {
                 return candidate_matches(candidate, pid, title);
               });
  return kept;
}

// A pid of the request as the process table knows pids; larger values name no process.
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

// Whether `pid` owns an ordinary window of the window server: only such a window can be a
// candidate (listed_row), so a process without one is not asked.
bool owns_ordinary_window(const WindowServerView& server, uint32_t pid) {
  return std::any_of(server.all.begin(), server.all.end(), [pid](const WindowServerRow& row) {
    return row.owner_pid == pid && row.layer == 0;
  });
}

// The processes whose windows an activation by process and title considers: the named pid
// and its ancestors, or every owner of an ordinary window, front to back, each once. Of the
// named pid and its ancestors only those owning an ordinary window are asked: the others
// (launchd, a shell) have no window to offer and would only be messaged for nothing — a
// process without an accessibility server answers as a hung one would, and would be counted
// as one.
std::vector<uint32_t> processes_to_consider(std::optional<uint32_t> pid,
                                            const WindowServerView& server) {
  std::vector<uint32_t> pids;
  if (pid) {
    std::vector<uint32_t> line{*pid};
    for (uint32_t ancestor : ancestors_of(*pid)) line.push_back(ancestor);
    for (uint32_t candidate : line) {
      if (owns_ordinary_window(server, candidate) &&
          std::find(pids.begin(), pids.end(), candidate) == pids.end()) {
        pids.push_back(candidate);
      }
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

struct ProcessWindows {
  std::vector<ActivationCandidate> candidates;
  std::vector<std::pair<uint32_t, std::optional<std::string>>> app_names;  // by pid
  bool out_of_time = false;  // not every process was asked
};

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

std::optional<std::string> app_name_found(const ProcessWindows& found, uint32_t pid) {
  for (const auto& [known_pid, name] : found.app_names) {
    if (known_pid == pid) return name;
  }
  return std::nullopt;
}

// Activation by window_id or by unique match: the window is a listed candidate, revalidated
// and activated by activate_candidate.
Outcome activate_listed(Session& session, const A11yActivate& request) {
  const bool by_id = request.window_id.has_value();
  session.epoch_step();
  std::optional<WindowCandidate> remembered;
  if (by_id) {
    Result<WindowCandidate> found =
        lookup_window_id(session.window_registry, *request.window_id, session.now_ms());
    QF_TRY(found.status());
    remembered = std::move(*found);
  }
  if (!session.open) return ErrorCode::invalid_state;
  const HostIdentity host = session.open->host;
  if (screen_locked()) return ErrorCode::screen_locked;
  const Result<AppWindowList> listing = list_app_windows(host, true);
  QF_TRY(listing);
  const std::vector<WindowCandidate>& windows = listing->candidates;

  WindowCandidate chosen;
  if (by_id) {
    Result<WindowCandidate> current = resolve_remembered_window(*remembered, windows);
    // A listing cut short by the request's time may just not have reached the window.
    if (!current.ok() && listing->truncated) return ErrorCode::activate_failed;
    QF_TRY(current.status());
    chosen = std::move(*current);
  } else {
    const Result<std::size_t> index = select_candidate(windows, request.pid, request.title);
    if (!index.ok() && index.error() == ErrorCode::activate_ambiguous) {
      const std::vector<WindowCandidate> kept = matching(windows, request.pid, request.title);
      if (screen_locked()) return ErrorCode::screen_locked;
      WindowListResult rows = build_window_rows(session.window_registry, kept, session.now_ms());
      rows.truncated = rows.truncated || listing->truncated;
      Outcome outcome(ErrorCode::activate_ambiguous);
      outcome.ambiguous.emplace();
      outcome.ambiguous->candidates = std::move(rows.rows);
      outcome.ambiguous->truncated = rows.truncated;
      return outcome;
    }
    // Unique, or missing, only among the windows listed before the time ran out.
    if (listing->truncated) return ErrorCode::activate_failed;
    QF_TRY(index.status());
    chosen = windows[*index];
  }

  const Result<ActivatedWindow> activated = activate_candidate(host, chosen);
  QF_TRY(activated);
  std::optional<std::string> window_id = request.window_id;
  if (!by_id) {
    Result<WindowRow> row = window_row_for(session.window_registry, chosen, session.now_ms());
    QF_TRY(row.status());
    window_id = std::move(row->window_id);
  }
  return Outcome::success(activation_result(*activated, window_id));
}

// Activation by process and title: the largest fitting window of the named process (or of
// its nearest ancestors), else of any application whose window or name contains the title.
Outcome activate_by_process(Session& session, const A11yActivate& request) {
  session.epoch_step();
  if (!session.open) return ErrorCode::invalid_state;
  const HostIdentity host = session.open->host;
  if (screen_locked()) return ErrorCode::screen_locked;
  const Result<WindowServerView> server = read_window_server();
  QF_TRY(server);
  const std::vector<uint32_t> pids = processes_to_consider(request.pid, *server);
  const ProcessWindows found = activation_candidates(host, pids, *server);
  // The choice among the windows of some processes only could be the wrong one.
  if (found.out_of_time) return ErrorCode::activate_failed;
  const std::vector<uint32_t> ancestors =
      request.pid ? ancestors_of(*request.pid) : std::vector<uint32_t>{};

  const std::optional<std::size_t> index = choose_activation_window(
      found.candidates, request.pid, ancestors, request.title, false);
  if (!index) {
    const bool host_window = choose_activation_window(found.candidates, request.pid, ancestors,
                                                      request.title, true)
                                 .has_value();
    return host_window ? ErrorCode::host_denied : ErrorCode::activate_not_found;
  }
  const ActivationCandidate& chosen = found.candidates[*index];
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
      activated.app_name =
          application_title(app_name_found(found, pid), static_cast<int32_t>(pid));
      return Outcome::success(activation_result(activated, std::nullopt));
    }
    pause_ms(kActivationPauseMs);
  }
  return ErrorCode::activate_failed;
}

}  // namespace

Outcome handle_a11y_list_windows(Session& session, const A11yListWindows& request) {
  if (request.pid || request.title) {
    QF_TRY(validate_window_query(WindowQuery{request.pid, request.title}));
  }
  if (!session.open) return ErrorCode::invalid_state;
  if (screen_locked()) return ErrorCode::screen_locked;
  const Result<AppWindowList> windows =
      list_app_windows(session.open->host, request.include_minimized.value_or(false));
  QF_TRY(windows);
  const std::vector<WindowCandidate> kept = matching(windows->candidates, request.pid, request.title);
  if (screen_locked()) return ErrorCode::screen_locked;
  const WindowListResult list = build_window_rows(session.window_registry, kept, session.now_ms());
  nlohmann::json rows = nlohmann::json::array();
  for (const WindowRow& row : list.rows) rows.push_back(window_row_json(row));
  return Outcome::success({{"platform", kPlatformName},
                           {"truncated", list.truncated || windows->truncated},
                           {"windows", std::move(rows)}});
}

Outcome handle_a11y_activate(Session& session, const A11yActivate& request) {
  const bool unique = request.unique.value_or(false);
  if (request.window_id) {
    if (request.pid || request.title || unique) return ErrorCode::invalid_request;
  } else {
    QF_TRY(validate_window_query(WindowQuery{request.pid, request.title}));
  }
  if (request.window_id || unique) return activate_listed(session, request);
  return activate_by_process(session, request);
}

}  // namespace qf
