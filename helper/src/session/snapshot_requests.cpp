#include "session/snapshot_requests.h"

#include "diagnostics/refusal_details.h"
#include "platform/accessibility.h"
#include "platform/desktop_state.h"
#include "platform/host_side.h"
#include "session/tree_checks.h"
#include "windows/window_rows.h"

namespace qf {
namespace {

bool is_window(const std::optional<WindowKey>& key, const WindowCandidate& remembered) {
  return key && key->window == remembered.window_number && key->pid == remembered.pid;
}

// With an expected window the snapshot is taken only while that very window is in front:
// the one the host listed, not another window that happens to carry its number now.
Status expect_remembered_window(const HostIdentity& host, const WindowCandidate& remembered,
                                const std::optional<WindowKey>& foreground) {
  if (!is_window(foreground, remembered)) return ErrorCode::foreground_changed;
  const Result<AppWindowList> windows = list_app_windows(host, true);
  QF_TRY(windows);
  const Result<WindowCandidate> current = resolve_remembered_window(remembered, windows->candidates);
  if (!current.ok()) {
    return current.error() == ErrorCode::window_stale ? ErrorCode::foreground_changed
                                                      : current.error();
  }
  const Result<DesktopState> again = foreground_snapshot();
  QF_TRY(again);
  if (!is_window(again->foreground, remembered)) return ErrorCode::foreground_changed;
  return {};
}

}  // namespace

Outcome handle_a11y_snapshot(Session& session, const A11ySnapshot& request) {
  session.epoch_step();
  std::optional<WindowCandidate> remembered;
  if (request.expect_window_id) {
    Result<WindowCandidate> found = lookup_window_id(
        session.window_registry, *request.expect_window_id, session.now_ms());
    QF_TRY(found.status());
    remembered = std::move(*found);
  }
  if (!session.open) return ErrorCode::invalid_state;
  const HostIdentity host = session.open->host;
  if (screen_locked()) return ErrorCode::screen_locked;
  const Result<DesktopTopology> topology = desktop_topology();
  QF_TRY(topology);
  const Result<std::optional<WindowKey>> foreground = foreground_window();
  QF_TRY(foreground);
  const DesktopState recorded = desktop_state_of(*topology, *foreground);

  if (remembered) {
    QF_TRY(expect_remembered_window(host, *remembered, *foreground));
  } else if (!*foreground) {
    return ErrorCode::target_not_foreground;
  }
  const WindowKey target = **foreground;
  const Result<std::vector<uint64_t>> host_windows = host_window_numbers(host);
  QF_TRY(host_windows);
  QF_TRY(check_pointer_target(host, target, *foreground, *host_windows));

  const SnapshotLimits limits{request.max_nodes, request.max_depth,
                              request.include_static.value_or(true)};
  Result<TreeSnapshot> snapshot =
      take_snapshot(host, target, limits, session.switches.get());
  QF_TRY(snapshot.status());
  nlohmann::json tree = tree_json(*snapshot);
  // Measured exactly as the response writer will write it.
  const std::size_t tree_bytes =
      tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
  if (tree_bytes > kMaxTreeBytes) return ErrorCode::frame_too_large;

  const Result<DesktopState> after = foreground_snapshot();
  QF_TRY(after);
  if (*after != recorded) return ErrorCode::foreground_changed;
  if (screen_locked()) return ErrorCode::screen_locked;

  TreeRecord record;
  record.token = session.issue_token("a11y_");
  record.recorded_state = recorded;
  record.target = target;
  record.locators = std::move(snapshot->locators);
  record.expires_ms = add_saturating(session.now_ms(), kTreeLifetimeMs);
  record.epoch = session.epoch;
  nlohmann::json result = {{"snapshot", desktop_state_json(recorded)},
                           {"tree", std::move(tree)},
                           {"tree_token", record.token}};
  session.tree = std::move(record);
  return Outcome::success(std::move(result));
}

Outcome handle_capture_window(Session& session, const CaptureWindow& request) {
  QF_TRY(tree_check(session, session.tree, request.tree_token));
  if (!session.open) return ErrorCode::invalid_state;
  const TreeRecord& tree = *session.tree;
  const Result<DesktopTopology> topology = desktop_topology();
  QF_TRY(topology);
  const Result<std::optional<WindowKey>> foreground = foreground_window();
  QF_TRY(foreground);
  if (*foreground != tree.recorded_state.foreground) {
    return refused(ErrorCode::foreground_changed, "desktop", [&] {
      return foreground_difference(tree.recorded_state.foreground, *foreground);
    });
  }
  const Result<std::vector<uint64_t>> host_windows = host_window_numbers(session.open->host);
  QF_TRY(host_windows);
  QF_TRY(check_pointer_target(session.open->host, tree.target, *foreground, *host_windows));
  // Every check passed; this platform never captures window images.
  return ErrorCode::unsupported;
}

}  // namespace qf
