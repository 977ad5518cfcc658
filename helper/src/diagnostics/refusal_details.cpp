/*
 * Builds RefusalDetail objects for the checks' refusals. Each setter writes one member under a
 * compile-time key and returns the detail, so calls chain. The difference functions compare two
 * readings and add members only for what changed. The pointer-state desktop_difference builds on
 * the plain one and adds window frames. target_difference explains a host target by the first of
 * two windows that matches, and the remaining functions pair an expected value with the one found.
 */
#include "diagnostics/refusal_details.h"

#include <algorithm>

#include "platform/host_side.h"

namespace qf {
namespace {

// An index past the end gives nullopt, which the display setter writes as null.
std::optional<DisplayRect> display_at(const std::vector<DisplayRect>& displays, std::size_t i) {
  if (i < displays.size()) return displays[i];
  return std::nullopt;
}

}  // namespace

RefusalDetail& RefusalDetail::number(LogKey key, int64_t value) {
  // Setting a key that is already present replaces its value.
  members_[key.text()] = value;
  return *this;
}

RefusalDetail& RefusalDetail::count(LogKey key, uint64_t value) {
  members_[key.text()] = value;
  return *this;
}

RefusalDetail& RefusalDetail::size(LogKey key, uint64_t width, uint64_t height) {
  members_[key.text()] = {{"width", width}, {"height", height}};
  return *this;
}

RefusalDetail& RefusalDetail::point(LogKey key, double x, double y) {
  members_[key.text()] = {{"x", x}, {"y", y}};
  return *this;
}

RefusalDetail& RefusalDetail::window(LogKey key, const std::optional<WindowKey>& window) {
  // An absent window is logged as null rather than left out, so before and after always appear as
  // a pair.
  members_[key.text()] = window ? window_key_json(*window) : nlohmann::json(nullptr);
  return *this;
}

RefusalDetail& RefusalDetail::display(LogKey key, const std::optional<DisplayRect>& rect) {
  members_[key.text()] =
      rect ? nlohmann::json{{"x", rect->x}, {"y", rect->y}, {"width", rect->width},
                            {"height", rect->height}}
           : nlohmann::json(nullptr);
  return *this;
}

RefusalDetail& RefusalDetail::frame(LogKey key, const std::optional<WindowFrame>& frame) {
  members_[key.text()] =
      frame ? nlohmann::json{{"x", frame->x}, {"y", frame->y}, {"width", frame->width},
                             {"height", frame->height}}
            : nlohmann::json(nullptr);
  return *this;
}

RefusalDetail& RefusalDetail::pids(LogKey key, const std::vector<int32_t>& pids) {
  members_[key.text()] = pids;
  return *this;
}

RefusalDetail desktop_difference(const DesktopState& before, const DesktopState& after) {
  RefusalDetail detail;
  if (before.root_width != after.root_width || before.root_height != after.root_height) {
    detail.size("desktop_before", before.root_width, before.root_height)
        .size("desktop_after", after.root_width, after.root_height);
  }
  if (before.generation != after.generation) {
    // Absent generations never differ on this platform; -1 stands for one missing.
    const auto generation = [](const std::optional<uint32_t>& g) -> int64_t {
      return g ? static_cast<int64_t>(*g) : -1;
    };
    // For example, generations 5 and none give generation_before 5 and generation_after -1.
    detail.number("generation_before", generation(before.generation))
        .number("generation_after", generation(after.generation));
  }
  if (before.monitors != after.monitors) {
    // The scan stops at the first index where the lists disagree. Before [A, B] and after [A, C,
    // D] give index 1, counts 2 and 3, and displays B and C. Before [A] and after [A, B] give
    // index 1 with display_before null.
    const std::size_t most = std::max(before.monitors.size(), after.monitors.size());
    std::size_t i = 0;
    while (i < most && display_at(before.monitors, i) == display_at(after.monitors, i)) ++i;
    detail.count("displays_before", before.monitors.size())
        .count("displays_after", after.monitors.size())
        .count("display_index", i)
        .display("display_before", display_at(before.monitors, i))
        .display("display_after", display_at(after.monitors, i));
  }
  if (before.foreground != after.foreground) {
    detail.window("foreground_before", before.foreground)
        .window("foreground_after", after.foreground);
  }
  return detail;
}

RefusalDetail desktop_difference(const PointerDesktopState& before,
                                 const PointerDesktopState& after) {
  // Every member of the plain comparison is kept; only the frame pair may be added.
  RefusalDetail detail = desktop_difference(before.state, after.state);
  // Another window in front has another frame anyway: the frame tells only of the same one.
  if (before.state.foreground == after.state.foreground &&
      before.foreground_frame != after.foreground_frame) {
    detail.frame("foreground_frame_before", before.foreground_frame)
        .frame("foreground_frame_after", after.foreground_frame);
  }
  return detail;
}

RefusalDetail foreground_difference(const std::optional<WindowKey>& before,
                                    const std::optional<WindowKey>& after) {
  return RefusalDetail().window("foreground_before", before).window("foreground_after", after);
}

RefusalDetail target_difference(const HostIdentity& host, const WindowKey& pointer_window,
                                const std::optional<WindowKey>& foreground,
                                const std::vector<uint64_t>& host_windows) {
  RefusalDetail detail;
  detail.window("pointer_window", pointer_window)
      .window("foreground", foreground)
      .number("host_pid", host.pid);
  // The pointer's window is tried before the foreground, and the first one that belongs to the
  // host ends the search, so at most one explanation is added.
  for (const std::optional<WindowKey>& window : {std::optional(pointer_window), foreground}) {
    if (!window) continue;
    if (window->pid && descends_from_host(host, *window->pid)) {
      // The chain starts with the window's owner pid, followed by whatever process_ancestors
      // returns for it.
      std::vector<int32_t> chain{*window->pid};
      const std::vector<int32_t> ancestors = process_ancestors(*window->pid);
      chain.insert(chain.end(), ancestors.begin(), ancestors.end());
      return detail.pids("host_owner_ancestry", chain);
    }
    // Tried only when the pid is absent or not under the host, and it matches by window number
    // alone.
    if (std::find(host_windows.begin(), host_windows.end(), window->window) !=
        host_windows.end()) {
      return detail.count("host_window", window->window);
    }
  }
  // Neither window belongs to the host, so only the two windows and the host pid are logged.
  return detail;
}

RefusalDetail token_expiry(uint64_t expires_ms, uint64_t now_ms) {
  return RefusalDetail().count("expires_ms", expires_ms).count("now_ms", now_ms);
}

RefusalDetail token_epoch(uint64_t token_epoch, uint64_t session_epoch) {
  return RefusalDetail().count("token_epoch", token_epoch).count("session_epoch", session_epoch);
}

RefusalDetail pointer_short_of(double x, double y, double location_x, double location_y) {
  return RefusalDetail().point("point", x, y).point("pointer_location", location_x, location_y);
}

RefusalDetail window_under_point(double x, double y, uint64_t expected_window,
                                 const std::optional<WindowKey>& found) {
  // found_window is null when no window was found under the point.
  return RefusalDetail().point("point", x, y).count("expected_window", expected_window).window(
      "found_window", found);
}

}  // namespace qf
