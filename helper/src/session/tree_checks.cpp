#include "session/tree_checks.h"

#include <utility>

#include "platform/macos/system_state.h"

namespace qf {

Status tree_check(const Session& session, const std::optional<TreeRecord>& tree,
                  const std::string& tree_token) {
  if (!tree) return ErrorCode::a11y_tree_missing;
  if (tree_token != tree->token || tree->epoch != session.epoch) {
    return ErrorCode::a11y_tree_mismatch;
  }
  if (session.now_ms() >= tree->expires_ms) return ErrorCode::a11y_tree_expired;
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
  QF_TRY(compare_desktop_state(tree.recorded_state, desktop_state_of(*topology, *foreground)));
  const Result<std::vector<uint64_t>> host_windows = host_window_numbers(session.open->host);
  QF_TRY(host_windows);
  return check_pointer_target(session.open->host, tree.target, *foreground, *host_windows);
}

Status step_check(const Session& session, const TreeRecord& tree) {
  QF_TRY(not_stopping(session));
  return target_check(session, tree);
}

}  // namespace qf
