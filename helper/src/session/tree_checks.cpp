#include "session/tree_checks.h"

#include <utility>

#include "diagnostics/refusal_details.h"
#include "platform/desktop_state.h"
#include "platform/host_side.h"

namespace qf {

Status tree_check(const Session& session, const std::optional<TreeRecord>& tree,
                  const std::string& tree_token) {
  if (!tree) return ErrorCode::a11y_tree_missing;
  if (tree_token != tree->token || tree->epoch != session.epoch) {
    return refused(ErrorCode::a11y_tree_mismatch, "tree_token",
                   [&] { return token_epoch(tree->epoch, session.epoch); });
  }
  if (session.now_ms() >= tree->expires_ms) {
    return refused(ErrorCode::a11y_tree_expired, "tree_token",
                   [&] { return token_expiry(tree->expires_ms, session.now_ms()); });
  }
  return {};
}

std::optional<TreeRecord> take_tree(Session& session) {
  return std::exchange(session.tree, std::nullopt);
}

Status target_check(const Session& session, const TreeRecord& tree) {
  const Result<DesktopTopology> topology = desktop_topology();
  QF_TRY(topology);
  const Result<std::optional<WindowKey>> foreground = foreground_window();
  QF_TRY(foreground);
  const DesktopState fresh = desktop_state_of(*topology, *foreground);
  QF_TRY(explained(compare_desktop_state(tree.recorded_state, fresh), "desktop",
                   [&] { return desktop_difference(tree.recorded_state, fresh); }));
  const Result<std::vector<uint64_t>> host_windows = host_window_numbers(session.open->host);
  QF_TRY(host_windows);
  return check_pointer_target(session.open->host, tree.target, *foreground, *host_windows);
}

Status step_check(const Session& session, const TreeRecord& tree) {
  QF_TRY(not_stopping(session));
  return target_check(session, tree);
}

}  // namespace qf
