#include "platform/atspi/app_windows.h"

#include <chrono>
#include <map>
#include <thread>

#include "platform/atspi/frame_match.h"

namespace qf::atspi {
namespace {

struct Application {
  std::unique_ptr<AppTree> tree;  // absent: not accessible
  std::optional<std::string> name;
};

std::optional<Application> read_application(Engine& engine, int32_t pid) {
  const std::optional<std::string> app = engine.application_of(pid);
  if (!app) return std::nullopt;
  Application application;
  application.tree = std::make_unique<AppTree>(engine.bus(), *app);
  engine.ensure_switched_on();
  if (!application.tree->load()) return std::nullopt;
  if (const CachedItem* root = application.tree->find(kRootPath); root && !root->name.empty()) {
    application.name = root->name;
  }
  return application;
}

WindowBounds bounds_of(const RootRect& r) {
  return WindowBounds{r.x, r.y, static_cast<uint32_t>(std::max(r.width, 0)),
                      static_cast<uint32_t>(std::max(r.height, 0))};
}

}  // namespace

Result<AppWindowList> list_app_windows(Engine& engine, bool include_minimized) {
  AppWindowList list;
  XDisplay& display = engine.display();
  const std::optional<uint64_t> active = display.active_window();
  // The windows of each process, in stacking order; processes in the order first met.
  std::vector<int32_t> order;
  std::map<int32_t, std::vector<XWindowFacts>> by_pid;
  for (uint64_t window : display.windows_front_to_back()) {
    std::optional<XWindowFacts> facts = display.facts(window);
    if (!facts || !facts->pid || !facts->ordinary) continue;
    if (facts->minimized ? !include_minimized : !facts->on_current_desktop) continue;
    if (by_pid.find(*facts->pid) == by_pid.end()) order.push_back(*facts->pid);
    by_pid[*facts->pid].push_back(std::move(*facts));
  }
  for (int32_t pid : order) {
    if (!time_left()) {
      list.truncated = true;
      break;
    }
    const std::optional<uint64_t> start = engine.start_time(pid);
    if (!start) continue;
    std::optional<Application> application = read_application(engine, pid);
    if (!application) continue;
    const bool host_owned = engine.host_owned(pid);
    for (const XWindowFacts& window : by_pid[pid]) {
      const Result<MatchedFrame> frame = match_frame(*application->tree, window);
      if (!frame.ok() && frame.error() != ErrorCode::a11y_window_ambiguous) continue;
      WindowCandidate candidate;
      candidate.title = window.title;
      candidate.app_name = application->name;
      candidate.pid = pid;
      candidate.window_number = window.window;
      candidate.native_window_number = window.window;
      candidate.owner_start_us = *start;
      candidate.host_owned = host_owned;
      candidate.bounds = bounds_of(window.outer);
      candidate.frontmost = active == window.window;
      candidate.minimized = window.minimized;
      list.candidates.push_back(std::move(candidate));
    }
  }
  return list;
}

Result<ActivatedWindow> activate_candidate(Engine& engine, const WindowCandidate& candidate) {
  Result<AppWindowList> current = list_app_windows(engine, true);
  QF_TRY(current.status());
  const WindowCandidate* found = nullptr;
  for (const WindowCandidate& listed : current->candidates) {
    if (listed.window_number == candidate.window_number && listed.pid == candidate.pid &&
        listed.owner_start_us == candidate.owner_start_us) {
      found = &listed;
      break;
    }
  }
  if (found == nullptr || found->stale) return ErrorCode::window_stale;
  if (found->host_owned) return ErrorCode::host_denied;
  XDisplay& display = engine.display();
  if (!display.request_activation(candidate.window_number)) return ErrorCode::activate_failed;
  const ActivatedWindow activated{found->title, found->app_name, found->pid, found->window_number};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kActivationWaitMs);
  for (;;) {
    if (display.active_window() == candidate.window_number) return activated;
    if (std::chrono::steady_clock::now() >= until || !time_left()) {
      return ErrorCode::activate_failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kActivationPollMs));
  }
}

}  // namespace qf::atspi
