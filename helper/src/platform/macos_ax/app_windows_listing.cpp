// Listing application windows: the window server says which windows exist, where they stack
// and whether they are on screen; each owning application says what they are called and
// whether they are minimized. A window is listed only when both agree it exists. Each
// application costs one round trip for its title and windows, and each window two.
#include <cmath>
#include <limits>
#include <unordered_set>

#include "platform/process_info.h"
#include "platform/macos/system_state.h"
#include "platform/macos_ax/app_windows.h"

namespace qf {
namespace {

// These enumerators index kWindowAttributes and must stay in the same order: kWindowTitle, which
// is 3, selects "AXTitle".
enum WindowAttribute : std::size_t { kFrame, kPosition, kSize, kWindowTitle, kMinimized };
constexpr std::string_view kWindowAttributes[] = {"AXFrame", "AXPosition", "AXSize", "AXTitle",
                                                  "AXMinimized"};
// kAppTitle and kWindows index kApplicationAttributes in the same way, so the title and the window
// list come back from one read.
enum ApplicationAttribute : std::size_t { kAppTitle, kWindows };
constexpr std::string_view kApplicationAttributes[] = {"AXTitle", "AXWindows"};

std::vector<AxWindow> windows_of(const std::vector<AXElement>& elements) {
  std::vector<AxWindow> windows;
  for (const AXElement& element : elements) {
    // Windows without a window-server number are dropped before their attributes are read, since
    // nothing can join them to the server's rows. Each kept window costs this call plus one
    // batched attribute read.
    const std::optional<uint32_t> number = window_number_of(element.get());
    if (!number) continue;
    const AttributeValues values = read_attributes(element.get(), kWindowAttributes);
    AxWindow window;
    window.window_number = *number;
    if (const std::optional<Frame> frame =
            frame_of(values[kFrame], values[kPosition], values[kSize])) {
      window.bounds = std::array<int32_t, 4>{round_to_int32(frame->x), round_to_int32(frame->y),
                                             round_to_int32(frame->width),
                                             round_to_int32(frame->height)};
    }
    window.title = values.text(kWindowTitle);
    window.minimized = values.truth(kMinimized);
    windows.push_back(std::move(window));
  }
  return windows;
}

// Window-server bounds: truncated toward zero, saturating, not-a-number as 0.
int32_t truncate_to_int32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

// Negative widths and heights become 0 instead of wrapping to huge unsigned values.
uint32_t side_length(int32_t value) { return value < 0 ? 0 : static_cast<uint32_t>(value); }

WindowBounds bounds_of(const AxWindow& window, const WindowServerRow& row) {
  // The application's own frame is preferred; the server's bounds are used only when it reported
  // none.
  if (window.bounds) {
    const auto& [x, y, width, height] = *window.bounds;
    return WindowBounds{x, y, side_length(width), side_length(height)};
  }
  return WindowBounds{truncate_to_int32(row.x), truncate_to_int32(row.y),
                      side_length(truncate_to_int32(row.width)),
                      side_length(truncate_to_int32(row.height))};
}

// Only rows that pass this test choose which owners are asked; listed_row checks the layer alone
// for each window.
bool is_ordinary(const WindowServerRow& row) { return row.layer == 0 && row.number >= 2; }

bool listed_on_screen(const std::vector<WindowServerRow>& rows, uint32_t number) {
  for (const WindowServerRow& row : rows) {
    if (row.number == number) return true;
  }
  return false;
}

}  // namespace

Result<WindowServerView> read_window_server() {
  Result<std::vector<WindowServerRow>> on_screen = window_server_rows(true);
  QF_TRY(on_screen);
  Result<std::vector<WindowServerRow>> all = window_server_rows(false);
  QF_TRY(all);
  return WindowServerView{std::move(*on_screen), std::move(*all)};
}

const WindowServerRow* listed_row(const WindowServerView& server, const AxWindow& window,
                                  uint32_t pid, bool include_minimized) {
  // Searches the full list, so minimized windows and windows on other spaces are found here before
  // the on-screen test below.
  const WindowServerRow* found = nullptr;
  for (const WindowServerRow& row : server.all) {
    if (row.number == window.window_number && row.owner_pid == pid && row.layer == 0) {
      found = &row;
      break;
    }
  }
  if (found == nullptr) return nullptr;
  // Minimized and not asked for, or on another space: not listed.
  if (window.minimized ? !include_minimized
                       : !listed_on_screen(server.on_screen, window.window_number)) {
    return nullptr;
  }
  return found;
}

AppAccessibility read_app_windows(int32_t pid) {
  // Any failure to open the application gives an empty title and no windows, so the caller simply
  // lists nothing for it.
  const Result<AXElement> application = open_application(pid);
  if (!application.ok()) return {};
  const AttributeValues values = read_attributes(application->get(), kApplicationAttributes);
  // The windows come from the batched AXWindows value, in the same round trip as the title; a
  // failed or non-array value gives an empty list.
  return AppAccessibility{values.text(kAppTitle), windows_of(elements_of(values[kWindows]))};
}

std::vector<AxWindow> ax_windows(int32_t pid) {
  const Result<AXElement> application = open_application(pid);
  if (!application.ok()) return {};
  return windows_of(read_elements(application->get(), "AXWindows"));
}

std::optional<std::string> application_title(const std::optional<std::string>& known,
                                             int32_t pid) {
  // A known name skips the round trip entirely.
  if (known) return known;
  const Result<AXElement> application = open_application(pid);
  if (!application.ok()) return std::nullopt;
  return read_text(application->get(), "AXTitle");
}

Result<AppWindowList> list_app_windows(const HostIdentity& host, bool include_minimized) {
  // Only trust is checked here; open_application sets the messaging timeouts for each application
  // before it is asked.
  if (!AXIsProcessTrusted()) return ErrorCode::macos_accessibility_denied;
  const Result<WindowServerView> server = read_window_server();
  QF_TRY(server);
  const Result<std::optional<WindowKey>> foreground = foreground_window();
  QF_TRY(foreground);

  AppWindowList list;
  std::vector<WindowCandidate>& candidates = list.candidates;
  std::unordered_set<uint32_t> seen_pids;
  // Walks the server's list in its own order and asks each owner pid once, the first time one of
  // its ordinary rows appears.
  for (const WindowServerRow& owner_row : server->all) {
    if (!is_ordinary(owner_row) || !seen_pids.insert(owner_row.owner_pid).second) continue;
    if (!access_time_left()) {
      list.truncated = true;  // the applications behind this one are not asked
      break;
    }
    if (owner_row.owner_pid > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      continue;  // no process has such a pid
    }
    const auto pid = static_cast<int32_t>(owner_row.owner_pid);
    const std::optional<ProcessInfo> process = read_process_info(pid);
    // An owner whose process info cannot be read is skipped, because owner_start_us needs that
    // info.
    if (!process) continue;
    const bool host_owned = descends_from_host(host, pid);
    const AppAccessibility app = read_app_windows(pid);
    // Because of this second check, an application that answered past the deadline is left out
    // whole, so every application in the list has its windows complete.
    if (!access_time_left()) {
      list.truncated = true;  // time ran out while it answered: what it said may be partial
      break;
    }
    const std::optional<std::string>& app_name = app.title;
    for (const AxWindow& window : app.windows) {
      const WindowServerRow* row =
          listed_row(*server, window, owner_row.owner_pid, include_minimized);
      if (row == nullptr) continue;
      WindowCandidate candidate;
      candidate.title = window.title;
      candidate.app_name = app_name;
      candidate.pid = pid;
      candidate.window_number = window.window_number;
      candidate.host_owned = host_owned;
      // native_window_number repeats window_number here; both are the window server's number.
      candidate.native_window_number = window.window_number;
      candidate.owner_start_us = process->start_us;
      candidate.bounds = bounds_of(window, *row);
      // frontmost needs both the foreground pid and the foreground window to match; when there is
      // no foreground window, no candidate is frontmost.
      candidate.frontmost = foreground->has_value() && (*foreground)->pid == pid &&
                            (*foreground)->window == window.window_number;
      candidate.minimized = window.minimized;
      candidates.push_back(std::move(candidate));
    }
  }
  // A list cut short is still returned as a success, with truncated set; callers decide what that
  // means.
  return list;
}

}  // namespace qf
