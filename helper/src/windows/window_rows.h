// Window rows and the window registry: the rows that a window listing returns, the opaque
// short-lived "window_" identifiers given to them, and the rules that match a request against
// the current windows. Pure: the current windows arrive as WindowCandidate records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/result.h"

namespace qf {

struct WindowBounds {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// One current application window.
struct WindowCandidate {
  std::optional<std::string> title;
  std::optional<std::string> app_name;
  std::optional<int32_t> pid;
  uint64_t window_number = 0;         // identity
  bool stale = false;
  bool host_owned = false;
  uint64_t native_window_number = 0;  // reported to the host
  uint64_t owner_start_us = 0;
  WindowBounds bounds;
  bool frontmost = false;
  bool minimized = false;
  bool operator==(const WindowCandidate&) const = default;
};

// One listed window as the host sees it.
struct WindowRow {
  std::string window_id;  // "window_" + 16 lowercase hex digits
  std::string native_window_id;
  std::optional<int32_t> pid;
  std::optional<std::string> app_name;  // cut to 256 bytes
  std::optional<std::string> title;     // cut to 1024 bytes
  WindowBounds bounds;
  bool frontmost = false;
  bool minimized = false;
};

nlohmann::json window_row_json(const WindowRow& row);

struct WindowListResult {
  std::vector<WindowRow> rows;
  bool truncated = false;
};

struct RegistryEntry {
  std::string window_id;
  WindowCandidate candidate;  // full texts; stale and host_owned cleared
  uint64_t expires_ms = 0;
};

// Kept for the life of the process; not reset by open or close.
struct WindowRegistry {
  std::deque<RegistryEntry> entries;  // oldest first, at most 512
  std::array<uint64_t, 2> keys{};     // drawn from the system's random source at start-up
  uint64_t counter = 0;
};

uint64_t siphash13(uint64_t k0, uint64_t k1, const void* data, std::size_t size);

WindowListResult build_window_rows(WindowRegistry& registry,
                                   const std::vector<WindowCandidate>& candidates,
                                   uint64_t now_ms);
Result<WindowRow> window_row_for(WindowRegistry& registry, const WindowCandidate& candidate,
                                 uint64_t now_ms);
Result<WindowCandidate> lookup_window_id(const WindowRegistry& registry,
                                         const std::string& window_id, uint64_t now_ms);
Result<WindowCandidate> resolve_remembered_window(const WindowCandidate& remembered,
                                                  const std::vector<WindowCandidate>& candidates);
bool candidate_matches(const WindowCandidate& candidate, std::optional<uint32_t> pid,
                       const std::optional<std::string>& title);
Result<std::size_t> select_candidate(const std::vector<WindowCandidate>& candidates,
                                     std::optional<uint32_t> pid,
                                     const std::optional<std::string>& title);

}  // namespace qf
