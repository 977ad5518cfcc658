// X11 without its accessibility engine: every accessibility request is refused with
// a11y_unavailable, never answered with an empty tree or a fake success. The X11 build links
// this until its AT-SPI engine (platform/atspi) carries the whole accessibility seam; the
// probe already says whether the desktop's accessibility bus is there.
#include "platform/accessibility.h"
#include "platform/x11/accessibility_bus.h"
#include "platform/x11/connection.h"

namespace qf {

class SwitchLedger {};

void SwitchLedgerDeleter::operator()(SwitchLedger* ledger) const noexcept { delete ledger; }

SwitchLedgerHandle make_switch_ledger() { return SwitchLedgerHandle(new SwitchLedger); }

void put_back_switches(SwitchLedger&) {}

Status probe_accessibility() {
  auto display = x11::connection();
  if (!display.ok() || !x11::accessibility_bus_reachable(*display)) {
    return ErrorCode::a11y_unavailable;
  }
  return {};
}

Result<TreeSnapshot> take_snapshot(const HostIdentity&, const WindowKey&, const SnapshotLimits&,
                                   SwitchLedger*) {
  return ErrorCode::a11y_unavailable;
}

Status perform_element_action(const HostIdentity&, const WindowKey&, const NodeLocator&,
                              const A11yAction&, const EventGuard&) {
  return ErrorCode::a11y_unavailable;
}

Result<TextRead> read_element_text(const HostIdentity&, const WindowKey&, const NodeLocator&,
                                   uint64_t) {
  return ErrorCode::a11y_unavailable;
}

MenuResult operate_menu(const HostIdentity&, const WindowKey&, const std::vector<std::string>&) {
  return MenuResult{ErrorCode::a11y_unavailable, {}, std::nullopt};
}

Result<AppWindowList> list_app_windows(const HostIdentity&, bool) {
  return ErrorCode::a11y_unavailable;
}

Result<ActivatedWindow> activate_candidate(const HostIdentity&, const WindowCandidate&) {
  return ErrorCode::a11y_unavailable;
}

Result<ProcessWindows> process_windows(const HostIdentity&, std::optional<uint32_t>) {
  return ErrorCode::a11y_unavailable;
}

Result<ActivatedWindow> raise_window(const ActivationCandidate&,
                                     const std::optional<std::string>&) {
  return ErrorCode::a11y_unavailable;
}

}  // namespace qf
