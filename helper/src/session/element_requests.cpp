#include "session/element_requests.h"

#include "protocol/geometry.h"
#include "session/tree_checks.h"

namespace qf {

Outcome handle_a11y_act(Session& session, const A11yAct& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  if (!session.open) return ErrorCode::invalid_state;
  QF_TRY(validate_element_action(request.action));
  return ErrorCode::unsupported;  // the element action follows with the element requests
}

Outcome handle_a11y_read(Session& session, const A11yRead& request) {
  QF_TRY(tree_check(session, session.tree, request.tree_token));
  if (!session.open) return ErrorCode::invalid_state;
  return ErrorCode::unsupported;  // the text reading follows with the element requests
}

Outcome handle_a11y_key(Session& session, const A11yKey& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  return ErrorCode::unsupported;  // argument checks and keys follow with the element requests
}

Outcome handle_a11y_type(Session& session, const A11yType& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  return ErrorCode::unsupported;  // argument checks and typing follow with the element requests
}

Outcome handle_a11y_menu(Session& session, const A11yMenu& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  return ErrorCode::unsupported;  // argument checks and menus follow with the element requests
}

}  // namespace qf
