// take_snapshot: reaches the target window, asks the application to expose its full
// hierarchy, reads its menus, walks the window, and describes the window around the tree.
#include "platform/macos/system_state.h"
#include "platform/macos_ax/snapshot.h"
#include "platform/macos_ax/snapshot_walk.h"

namespace qf {
namespace {

enum ApplicationAttribute : std::size_t { kTitle, kManualAccessibility, kEnhancedInterface };
constexpr std::string_view kApplicationAttributes[] = {"AXTitle", "AXManualAccessibility",
                                                       "AXEnhancedUserInterface"};

}  // namespace

Result<TreeSnapshot> take_snapshot(const HostIdentity& host, const WindowKey& target,
                                   const SnapshotLimits& limits, SwitchLedger* switches) {
  if (target.pid && descends_from_host(host, *target.pid)) return ErrorCode::host_denied;
  const Result<DesktopTopology> topology = desktop_topology();
  QF_TRY(topology);
  if (!target.pid) return ErrorCode::target_not_foreground;
  const Result<AXElement> application = open_application(*target.pid);
  if (!application.ok()) return ErrorCode::a11y_action_failed;
  // The title is read with the two switches: it is the same before and after them. Without
  // a session's ledger they are put back once the snapshot is made, whatever its outcome.
  const AttributeValues values = read_attributes(application->get(), kApplicationAttributes);
  SwitchLedger snapshot_only;
  const PutBackOnExit put_back(snapshot_only);
  SwitchLedger& ledger = switches != nullptr ? *switches : snapshot_only;
  const bool just_exposed = ledger.expose(
      application->get(),
      {values.supports(kManualAccessibility), values.truth(kManualAccessibility)},
      {values.supports(kEnhancedInterface), values.truth(kEnhancedInterface)});
  const Result<AXElement> window = find_window_element(application->get(), target.window);
  QF_TRY(window.status());
  const std::optional<Frame> frame = element_frame(window->get());
  if (!frame) return ErrorCode::a11y_action_failed;

  TreeSnapshot snapshot;
  // The menus are read before the walk, which would otherwise spend their time on a slow
  // application; menus cut short to leave the walk its time mark the tree cut.
  MenuTitles menus = menu_bar_titles(application->get());
  snapshot.menus = std::move(menus.titles);

  SnapshotWalk walk(frame->x, frame->y, limits);
  walk.web_content_pending = just_exposed;
  std::vector<uint32_t> path;
  std::optional<A11yNode> root = build_node(walk, window->get(), 0, 0, path);
  if (!root) return ErrorCode::a11y_action_failed;

  snapshot.window = target;
  snapshot.app_name = values.text(kTitle);
  if (!is_sensitive(window->get())) snapshot.window_title = read_text(window->get(), "AXTitle");
  snapshot.window_bounds = {round_to_int32(frame->x - topology->origin_x),
                            round_to_int32(frame->y - topology->origin_y),
                            round_to_int32(frame->width), round_to_int32(frame->height)};
  snapshot.node_count = walk.numbered - walk.folded;
  snapshot.truncated = walk.truncated || menus.cut;
  snapshot.root = std::move(*root);
  snapshot.locators = std::move(walk.locators);
  return snapshot;
}

}  // namespace qf
