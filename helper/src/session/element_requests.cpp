#include "session/element_requests.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "diagnostics/refusal_details.h"
#include "platform/accessibility.h"
#include "platform/desktop_state.h"
#include "platform/host_side.h"
#include "platform/input.h"
#include "protocol/geometry.h"
#include "protocol/unicode_text.h"
#include "session/tree_checks.h"

namespace qf {
namespace {

constexpr std::size_t kMaxTypedBytes = 4096;
constexpr std::size_t kMaxMenuPathEntries = 6;
constexpr std::size_t kMaxMenuEntryBytes = 256;
constexpr uint64_t kDefaultReadBytes = 16384;
constexpr uint64_t kMaxReadBytes = 65536;

// C0 controls, DEL and the C1 controls.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A named key in any ASCII case, or exactly one visible character.
Status check_key(std::string_view key) {
  if (is_key_name(key)) return {};
  const std::u32string characters = decode_utf8(key);
  if (characters.size() != 1) return ErrorCode::action_invalid;
  const char32_t c = characters.front();
  if (c < 0x21 || is_control(c) || is_white_space(c)) return ErrorCode::action_invalid;
  return {};
}

// 1 to 4096 bytes; no control characters other than tab and line feed.
Status check_typed_text(std::string_view text) {
  if (text.empty() || text.size() > kMaxTypedBytes) return ErrorCode::action_invalid;
  const std::u32string characters = decode_utf8(text);
  const bool clean = std::all_of(characters.begin(), characters.end(), [](char32_t c) {
    return c == U'\t' || c == U'\n' || !is_control(c);
  });
  return clean ? Status() : Status(ErrorCode::action_invalid);
}

// 1 to 6 titles, each at most 256 bytes, not blank, without control characters.
Status check_menu_path(const std::vector<std::string>& path) {
  if (path.empty() || path.size() > kMaxMenuPathEntries) return ErrorCode::action_invalid;
  for (const std::string& entry : path) {
    if (entry.size() > kMaxMenuEntryBytes || trim(entry).empty()) return ErrorCode::action_invalid;
    const std::u32string characters = decode_utf8(entry);
    if (std::any_of(characters.begin(), characters.end(), is_control)) {
      return ErrorCode::action_invalid;
    }
  }
  return {};
}

const NodeLocator* find_locator(const TreeRecord& tree, uint32_t ref) {
  const auto it = std::find_if(tree.locators.begin(), tree.locators.end(),
                               [ref](const NodeLocator& locator) { return locator.ref == ref; });
  return it == tree.locators.end() ? nullptr : &*it;
}

uint64_t effective_read_bytes(const std::optional<uint32_t>& max_bytes) {
  if (!max_bytes || *max_bytes == 0) return kDefaultReadBytes;
  return std::min<uint64_t>(*max_bytes, kMaxReadBytes);
}

Outcome committed() { return Outcome::success({{"committed", true}}); }

// The menu's failure, with where the path broke off when that is known.
Outcome menu_refusal(const MenuResult& menu) {
  Outcome refused(menu.status.error());
  if (menu.miss) refused.menu = MenuMissDetail{menu.miss->siblings, menu.miss->depth};
  return refused;
}

// The desktop still shows the tree's window, and neither the foreground nor the tree's
// window belongs to the host. Reads the desktop once; gives back what it read.
Result<DesktopState> recheck_read_target(const Session& session, const TreeRecord& tree) {
  const Result<DesktopTopology> topology = desktop_topology();
  QF_TRY(topology.status());
  const Result<std::optional<WindowKey>> foreground = foreground_window();
  QF_TRY(foreground.status());
  if (*foreground != tree.recorded_state.foreground) {
    return refused(ErrorCode::foreground_changed, "desktop", [&] {
      return foreground_difference(tree.recorded_state.foreground, *foreground);
    });
  }
  const Result<std::vector<uint64_t>> host_windows = host_window_numbers(session.open->host);
  QF_TRY(host_windows.status());
  QF_TRY(check_pointer_target(session.open->host, tree.target, *foreground, *host_windows));
  return desktop_state_of(*topology, *foreground);
}

}  // namespace

Outcome handle_a11y_act(Session& session, const A11yAct& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  if (!session.open) return ErrorCode::invalid_state;
  QF_TRY(validate_element_action(request.action));
  const NodeLocator* locator = find_locator(*tree, request.node_ref);
  if (locator == nullptr) return ErrorCode::a11y_element_stale;
  QF_TRY(target_check(session, *tree));
  if (std::holds_alternative<a11y::Scroll>(request.action)) {
    // The scroll moves the pointer: a button a click could not let go of would drag, and a
    // key left down would change what the wheel does.
    QF_TRY(retry_held_releases(session.open->held_buttons));
    QF_TRY(retry_held_key_releases(session.held_keys));
  }
  QF_TRY(perform_element_action(session.open->host, tree->target, *locator, request.action,
                                [&] { return step_check(session, *tree); }));
  return committed();
}

Outcome handle_a11y_read(Session& session, const A11yRead& request) {
  QF_TRY(tree_check(session, session.tree, request.tree_token));
  if (!session.open) return ErrorCode::invalid_state;
  const TreeRecord& tree = *session.tree;
  const NodeLocator* locator = find_locator(tree, request.node_ref);
  if (locator == nullptr) return ErrorCode::a11y_element_stale;

  const Result<DesktopState> before = recheck_read_target(session, tree);
  QF_TRY(before.status());
  if (screen_locked()) return ErrorCode::screen_locked;
  QF_TRY(explained(compare_desktop_state(tree.recorded_state, *before), "desktop",
                   [&] { return desktop_difference(tree.recorded_state, *before); }));

  const Result<TextRead> read = read_element_text(session.open->host, tree.target, *locator,
                                                  effective_read_bytes(request.max_bytes));
  QF_TRY(read.status());

  if (screen_locked()) return ErrorCode::screen_locked;
  const Result<DesktopState> after = foreground_snapshot();
  QF_TRY(after.status());
  if (*after != *before) {
    return refused(ErrorCode::foreground_changed, "desktop",
                   [&] { return desktop_difference(*before, *after); });
  }
  const Result<std::vector<uint64_t>> host_windows = host_window_numbers(session.open->host);
  QF_TRY(host_windows.status());
  QF_TRY(check_pointer_target(session.open->host, tree.target, after->foreground, *host_windows));

  return Outcome::success({{"node_ref", read->ref},
                           {"nodes_visited", read->nodes_visited},
                           {"role", read->role},
                           {"text", read->text},
                           {"truncated", read->truncated}});
}

Outcome handle_a11y_key(Session& session, const A11yKey& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  QF_TRY(check_key(request.key));
  if (!session.open) return ErrorCode::invalid_state;
  QF_TRY(target_check(session, *tree));
  QF_TRY(press_key(session.held_keys, session.open->host, tree->target.pid, request.key,
                   request.modifiers, [&] { return step_check(session, *tree); }));
  return committed();
}

Outcome handle_a11y_type(Session& session, const A11yType& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  QF_TRY(check_typed_text(request.text));
  if (!session.open) return ErrorCode::invalid_state;
  QF_TRY(target_check(session, *tree));
  // A long text takes seconds: the desktop is checked again before every run.
  QF_TRY(type_text(session.held_keys, session.open->host, tree->target.pid, request.text,
                   [&] { return step_check(session, *tree); }));
  return committed();
}

Outcome handle_a11y_menu(Session& session, const A11yMenu& request) {
  const std::optional<TreeRecord> tree = take_tree(session);
  QF_TRY(tree_check(session, tree, request.tree_token));
  QF_TRY(check_menu_path(request.path));
  if (!session.open) return ErrorCode::invalid_state;
  QF_TRY(target_check(session, *tree));

  const MenuResult menu = operate_menu(session.open->host, tree->target, request.path);
  if (!menu.status.ok()) return menu_refusal(menu);
  nlohmann::json result = {{"committed", true}};
  if (menu.outcome.checked_before) result["checked_before"] = *menu.outcome.checked_before;
  if (menu.outcome.checked_after) result["checked_after"] = *menu.outcome.checked_after;
  return Outcome::success(std::move(result));
}

}  // namespace qf
