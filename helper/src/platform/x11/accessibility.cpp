// X11's side of the accessibility seam: the AT-SPI engine (platform/atspi) behind the
// protocol's requests. One engine lives for the open session's accessibility work: its
// connection to the accessibility bus and the display is made on first use, and the switches it
// turns on are the session's switches ledger, put back when the open state ends.
#include <chrono>
#include <memory>
#include <thread>

#include "platform/accessibility.h"
#include "platform/atspi/app_windows.h"
#include "platform/atspi/element_actions.h"
#include "platform/atspi/menus.h"
#include "platform/atspi/snapshot.h"
#include "platform/atspi/text_reading.h"
#include "platform/host_side.h"
#include "platform/process_info.h"
#include "platform/x11/accessibility_bus.h"
#include "platform/x11/connection.h"

namespace qf {
namespace {

// The host whose descendants every request refuses: set by each request before the engine
// is asked anything.
HostIdentity& current_host() {
  static HostIdentity host;
  return host;
}

std::unique_ptr<atspi::Engine>& engine_slot() {
  static std::unique_ptr<atspi::Engine> engine;
  return engine;
}

// The engine for a request of `host`; nullptr when the accessibility bus or the display
// cannot be reached.
atspi::Engine* engine_for(const HostIdentity& host) {
  current_host() = host;
  std::unique_ptr<atspi::Engine>& engine = engine_slot();
  if (!engine) {
    // The platform's own connection, whose handlers end the session cleanly should the
    // display go away.
    Result<Display*> display = x11::connection();
    if (!display.ok()) return nullptr;
    engine = atspi::Engine::open(
        [](int32_t pid) { return descends_from_host(current_host(), pid); },
        process_start_us, *display);
  }
  return engine.get();
}

}  // namespace

// The ledger only marks that the session owns the switches; what they are is the engine's.
class SwitchLedger {};

void SwitchLedgerDeleter::operator()(SwitchLedger* ledger) const noexcept { delete ledger; }

SwitchLedgerHandle make_switch_ledger() { return SwitchLedgerHandle(new SwitchLedger); }

void put_back_switches(SwitchLedger&) {
  // The engine goes with the open state: its destructor puts the switches back, outside any
  // request's budget, and closes its connections.
  engine_slot().reset();
}

Status probe_accessibility() {
  auto display = x11::connection();
  if (!display.ok() || !x11::accessibility_bus_reachable(*display)) {
    return ErrorCode::a11y_unavailable;
  }
  return {};
}

Result<TreeSnapshot> take_snapshot(const HostIdentity& host, const WindowKey& target,
                                   const SnapshotLimits& limits, SwitchLedger* switches) {
  if (target.pid && descends_from_host(host, *target.pid)) return ErrorCode::host_denied;
  atspi::Engine* engine = engine_for(host);
  if (engine == nullptr) return ErrorCode::a11y_unavailable;
  Result<TreeSnapshot> snapshot = atspi::take_snapshot(*engine, target, limits);
  // Outside a session nothing stays switched on.
  if (switches == nullptr) engine->switches().put_back();
  return snapshot;
}

Status perform_element_action(const HostIdentity& host, const WindowKey& target,
                              const NodeLocator& locator, const A11yAction& action,
                              const EventGuard& before_step) {
  atspi::Engine* engine = engine_for(host);
  if (engine == nullptr) return ErrorCode::a11y_unavailable;
  return atspi::perform_element_action(*engine, target, locator, action, before_step);
}

Result<TextRead> read_element_text(const HostIdentity& host, const WindowKey& target,
                                   const NodeLocator& locator, uint64_t max_bytes) {
  atspi::Engine* engine = engine_for(host);
  if (engine == nullptr) return ErrorCode::a11y_unavailable;
  return atspi::read_element_text(*engine, target, locator, max_bytes);
}

MenuResult operate_menu(const HostIdentity& host, const WindowKey& target,
                        const std::vector<std::string>& path) {
  atspi::Engine* engine = engine_for(host);
  if (engine == nullptr) return MenuResult{ErrorCode::a11y_unavailable, {}, std::nullopt};
  return atspi::operate_menu(*engine, target, path);
}

Result<AppWindowList> list_app_windows(const HostIdentity& host, bool include_minimized) {
  atspi::Engine* engine = engine_for(host);
  if (engine == nullptr) return ErrorCode::a11y_unavailable;
  return atspi::list_app_windows(*engine, include_minimized);
}

Result<ActivatedWindow> activate_candidate(const HostIdentity& host,
                                           const WindowCandidate& candidate) {
  atspi::Engine* engine = engine_for(host);
  if (engine == nullptr) return ErrorCode::a11y_unavailable;
  return atspi::activate_candidate(*engine, candidate);
}

Result<ProcessWindows> process_windows(const HostIdentity& host, std::optional<uint32_t> pid) {
  atspi::Engine* engine = engine_for(host);
  if (engine == nullptr) return ErrorCode::a11y_unavailable;
  Result<AppWindowList> listed = atspi::list_app_windows(*engine, true);
  QF_TRY(listed.status());
  // With a pid: that process and its ancestors, in that order; without: every owner.
  std::vector<uint32_t> wanted;
  if (pid) {
    wanted.push_back(*pid);
    for (uint32_t ancestor : ancestors_of(*pid)) wanted.push_back(ancestor);
  }
  ProcessWindows windows;
  windows.out_of_time = listed->truncated;
  const auto add = [&windows](const WindowCandidate& candidate) {
    const uint32_t owner = static_cast<uint32_t>(*candidate.pid);
    const int64_t area = candidate.minimized ? 0
                                             : static_cast<int64_t>(candidate.bounds.width) *
                                                   static_cast<int64_t>(candidate.bounds.height);
    windows.candidates.push_back(ActivationCandidate{candidate.title, candidate.app_name, owner,
                                                     candidate.window_number, area, false,
                                                     candidate.host_owned});
    bool named = false;
    for (const auto& entry : windows.app_names) named = named || entry.first == owner;
    if (!named) windows.app_names.emplace_back(owner, candidate.app_name);
  };
  if (!pid) {
    for (const WindowCandidate& candidate : listed->candidates) add(candidate);
    return windows;
  }
  for (uint32_t owner : wanted) {
    for (const WindowCandidate& candidate : listed->candidates) {
      if (candidate.pid && static_cast<uint32_t>(*candidate.pid) == owner) add(candidate);
    }
  }
  return windows;
}

Result<ActivatedWindow> raise_window(const ActivationCandidate& chosen,
                                     const std::optional<std::string>& known_app_name) {
  atspi::Engine* engine = engine_for(current_host());
  if (engine == nullptr) return ErrorCode::a11y_unavailable;
  atspi::XDisplay& display = engine->display();
  if (!display.request_activation(chosen.window_number)) return ErrorCode::activate_failed;
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(atspi::kActivationWaitMs);
  while (display.active_window() != chosen.window_number) {
    if (std::chrono::steady_clock::now() >= until || !access_time_left()) {
      return ErrorCode::activate_failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(atspi::kActivationPollMs));
  }
  std::optional<int32_t> pid;
  if (chosen.pid && *chosen.pid <= static_cast<uint32_t>(INT32_MAX)) {
    pid = static_cast<int32_t>(*chosen.pid);
  }
  return ActivatedWindow{chosen.title, known_app_name ? known_app_name : chosen.app_name, pid,
                         chosen.window_number};
}

}  // namespace qf
