// The checks that element requests share: whether a presented tree token is still good (the
// tree check) and whether the desktop still shows the snapshotted window (the target check,
// made before a request acts and again before every further step of it).
#pragma once

#include <optional>
#include <string>

#include "protocol/result.h"
#include "session/session.h"

namespace qf {

// a11y_tree_missing, a11y_tree_mismatch (other token or other epoch), a11y_tree_expired.
Status tree_check(const Session& session, const std::optional<TreeRecord>& tree,
                  const std::string& tree_token);
// Takes the tree out of the session (single use), whatever the checks that follow find.
std::optional<TreeRecord> take_tree(Session& session);
// Re-reads the desktop: topology_mismatch, foreground_changed, host_denied,
// target_not_foreground, or the errors of the queries.
Status target_check(const Session& session, const TreeRecord& tree);
// Between the steps of long work on the tree's window (typed runs, wheel steps): no stop
// signal, then the target check again.
Status step_check(const Session& session, const TreeRecord& tree);

}  // namespace qf
