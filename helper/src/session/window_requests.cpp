#include "session/window_requests.h"

#include <algorithm>
#include <iterator>

#include "platform/accessibility.h"
#include "platform/desktop_state.h"
#include "platform/host_side.h"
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
  const Result<ProcessWindows> found = process_windows(host, request.pid);
  QF_TRY(found);
  // The choice among the windows of some processes only could be the wrong one.
  if (found->out_of_time) return ErrorCode::activate_failed;
  const std::vector<uint32_t> ancestors =
      request.pid ? ancestors_of(*request.pid) : std::vector<uint32_t>{};

  const std::optional<std::size_t> index = choose_activation_window(
      found->candidates, request.pid, ancestors, request.title, false);
  if (!index) {
    const bool host_window = choose_activation_window(found->candidates, request.pid, ancestors,
                                                      request.title, true)
                                 .has_value();
    return host_window ? ErrorCode::host_denied : ErrorCode::activate_not_found;
  }
  const ActivationCandidate& chosen = found->candidates[*index];
  const Result<ActivatedWindow> activated =
      raise_window(chosen, app_name_found(*found, *chosen.pid));
  QF_TRY(activated);
  return Outcome::success(activation_result(*activated, std::nullopt));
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
  return Outcome::success({{"platform", platform_name()},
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
