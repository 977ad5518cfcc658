// The platform seam, accessibility: snapshots of the window in front, the operations on the
// elements of a snapshot (actions, menus, text reading), the application windows and their
// activation, and the probe. Every call that messages another application goes through the
// request's budget (access_budget.h). Nothing found is kept between requests but what the
// session holds: the snapshot's node locators (protocol/a11y_tree.h) and the switches ledger.
// Each platform chooses its own error codes where the platform fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_guard.h"
#include "protocol/a11y_tree.h"
#include "protocol/desktop_records.h"
#include "protocol/geometry.h"
#include "protocol/host_identity.h"
#include "protocol/request.h"
#include "protocol/result.h"
#include "windows/window_rows.h"

namespace qf {

// ok when this process may read and operate other applications' accessibility; the platform's
// denial or a11y_unavailable otherwise.
Status probe_accessibility();

// ---------------------------------------------------------------- the switches ledger
// What snapshots turned on in other applications so that they expose their whole hierarchy,
// owed back when the open state ends. What it records is the platform's own; the session owns
// it through this handle and only puts it back.
class SwitchLedger;
struct SwitchLedgerDeleter {
  void operator()(SwitchLedger* ledger) const noexcept;
};
using SwitchLedgerHandle = std::unique_ptr<SwitchLedger, SwitchLedgerDeleter>;
SwitchLedgerHandle make_switch_ledger();
// Puts back every switch recorded, whatever the request's budget says, and forgets them.
void put_back_switches(SwitchLedger& ledger);

// ---------------------------------------------------------------- snapshots
// host_denied, the topology's error, target_not_foreground, a11y_action_failed.
// Switches turned on are recorded in `switches` and stay on with it (the session's ledger);
// without one they are put back once the snapshot is made.
Result<TreeSnapshot> take_snapshot(const HostIdentity& host, const WindowKey& target,
                                   const SnapshotLimits& limits,
                                   SwitchLedger* switches = nullptr);

// ---------------------------------------------------------------- elements of a snapshot
// Carries out one action of a11y_act on the element of `locator`, found again in the target
// window. ok, or: target_not_foreground, host_denied, a11y_action_failed,
// a11y_element_stale, a11y_element_ambiguous, a11y_action_unsupported, screen_locked, the
// platform's input failure, or the window list's error. A scroll asks `before_step` before
// the pointer moves and before each wheel step, and ends with its code.
Status perform_element_action(const HostIdentity& host, const WindowKey& target,
                              const NodeLocator& locator, const A11yAction& action,
                              const EventGuard& before_step = {});

struct TextRead {
  uint32_t ref = 0;
  std::string role;  // the locator's role
  std::string text;  // the lines joined with "\n"; at most max_bytes - 1 bytes
  bool truncated = false;
  uint32_t nodes_visited = 0;
};
// The readable text of the element and everything inside it. target_not_foreground,
// host_denied, a11y_action_failed, a11y_element_stale, a11y_element_ambiguous (finding the
// element), a11y_unavailable (sensitive, before or after).
Result<TextRead> read_element_text(const HostIdentity& host, const WindowKey& target,
                                   const NodeLocator& locator, uint64_t max_bytes);

// ---------------------------------------------------------------- menus
// Each mark: nullopt when unknown (the item has no mark), else whether it is set.
struct MenuOutcome {
  std::optional<bool> checked_before;
  std::optional<bool> checked_after;
  bool operator==(const MenuOutcome&) const = default;
};
// Where a path broke off: the entries matched, and the titles available at that level.
struct MenuMiss {
  std::vector<std::string> siblings;
  uint64_t depth = 0;
  bool operator==(const MenuMiss&) const = default;
};
// ok with the outcome; or an error, and with a11y_menu_item_missing the miss when a level
// was reached whose entries could be listed.
struct MenuResult {
  Status status;
  MenuOutcome outcome;
  std::optional<MenuMiss> miss;
};
// Chooses a command from the target application's menu bar by a path of titles.
// target_not_foreground (no pid), host_denied, a11y_action_failed, a11y_menu_item_missing,
// screen_locked.
MenuResult operate_menu(const HostIdentity& host, const WindowKey& target,
                        const std::vector<std::string>& path);

// ---------------------------------------------------------------- application windows
// The current application windows; truncated when the request's time ran out before every
// application was asked.
struct AppWindowList {
  std::vector<WindowCandidate> candidates;
  bool truncated = false;
};
// What an activation brought to the front, as the candidate asked for described it.
struct ActivatedWindow {
  std::optional<std::string> title;
  std::optional<std::string> app_name;
  std::optional<int32_t> pid;
  uint64_t window_number = 0;
};
// Ordinary windows, applications in the order of their frontmost window, each application's
// windows in its own order; minimized ones only when asked for. The platform's denial or its
// window list's errors. Stops, truncated, when the request's time runs out.
Result<AppWindowList> list_app_windows(const HostIdentity& host, bool include_minimized);
// Revalidates the candidate against a fresh listing, brings it to the front and waits for it
// to be shown there. activate_failed when the request's time runs out first.
Result<ActivatedWindow> activate_candidate(const HostIdentity& host,
                                           const WindowCandidate& candidate);

// The windows an activation by process and title chooses among.
struct ProcessWindows {
  std::vector<ActivationCandidate> candidates;
  std::vector<std::pair<uint32_t, std::optional<std::string>>> app_names;  // by pid
  bool out_of_time = false;  // not every process was asked
};
// The windows a listing would show (minimized ones included, since activation brings them
// back) of the named pid and its ancestors, or of every owner of an ordinary window, front to
// back. The window list's errors.
Result<ProcessWindows> process_windows(const HostIdentity& host, std::optional<uint32_t> pid);
// Raises the chosen window and its application and waits for it to be in front.
// activate_failed when it cannot be raised or does not come to the front in time;
// `known_app_name`, when known, names its application in the answer.
Result<ActivatedWindow> raise_window(const ActivationCandidate& chosen,
                                     const std::optional<std::string>& known_app_name);

}  // namespace qf
