#include "windows/window_rows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr std::size_t kMaxRows = 128;
constexpr std::size_t kMaxListBytes = 49152;
constexpr std::size_t kListBaseBytes = 128;  // the list's own framing, counted up front
constexpr std::size_t kMaxAppNameBytes = 256;
constexpr std::size_t kMaxTitleBytes = 1024;
constexpr std::size_t kMaxRegistryEntries = 512;
constexpr uint64_t kWindowIdLifetimeMs = 60000;

bool eligible_for_row(const WindowCandidate& c) {
  return !c.stale && !c.host_owned && c.native_window_number >= 2;
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

// "window_" + SipHash-1-3 of the counter's 8 little-endian bytes, as 16 lowercase hex digits.
std::string next_window_id(WindowRegistry& registry) {
  ++registry.counter;
  unsigned char message[8];
  for (int i = 0; i < 8; ++i) message[i] = static_cast<unsigned char>(registry.counter >> (8 * i));
  const uint64_t value = siphash13(registry.keys[0], registry.keys[1], message, sizeof message);
  char text[32];
  std::snprintf(text, sizeof text, "window_%016" PRIx64, value);
  return text;
}

std::optional<std::string> cut_optional(const std::optional<std::string>& text,
                                        std::size_t max_bytes) {
  if (!text) return std::nullopt;
  return cut_to_bytes(*text, max_bytes).text;
}

bool longer_than(const std::optional<std::string>& text, std::size_t max_bytes) {
  return text && text->size() > max_bytes;
}

WindowRow make_row(std::string window_id, const WindowCandidate& c) {
  WindowRow row;
  row.window_id = std::move(window_id);
  row.native_window_id = std::to_string(c.native_window_number);
  row.pid = c.pid;
  row.app_name = cut_optional(c.app_name, kMaxAppNameBytes);
  row.title = cut_optional(c.title, kMaxTitleBytes);
  row.bounds = c.bounds;
  row.frontmost = c.frontmost;
  row.minimized = c.minimized;
  return row;
}

// Bytes of the row's compact JSON text. Texts reach us as valid UTF-8; should one not, the
// replacement keeps this a size rather than a throw.
std::size_t row_size(const WindowRow& row) {
  return window_row_json(row)
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
      .size();
}

void remember(WindowRegistry& registry, const std::string& window_id,
              const WindowCandidate& candidate, uint64_t now_ms) {
  if (registry.entries.size() >= kMaxRegistryEntries) registry.entries.pop_front();
  RegistryEntry entry{window_id, candidate, saturating_add(now_ms, kWindowIdLifetimeMs)};
  entry.candidate.stale = false;
  entry.candidate.host_owned = false;
  registry.entries.push_back(std::move(entry));
}

bool contains(const std::optional<std::string>& text, const std::string& normalized_query) {
  return text && normalize_for_match(*text).find(normalized_query) != std::string::npos;
}

}  // namespace

nlohmann::json window_row_json(const WindowRow& row) {
  nlohmann::json out = nlohmann::json::object();
  if (row.app_name) out["app_name"] = *row.app_name;
  out["bounds"] = {row.bounds.x, row.bounds.y, row.bounds.width, row.bounds.height};
  out["frontmost"] = row.frontmost;
  out["minimized"] = row.minimized;
  out["native_window_id"] = row.native_window_id;
  if (row.pid) out["pid"] = *row.pid;
  if (row.title) out["title"] = *row.title;
  out["window_id"] = row.window_id;
  return out;
}

WindowListResult build_window_rows(WindowRegistry& registry,
                                   const std::vector<WindowCandidate>& candidates,
                                   uint64_t now_ms) {
  std::erase_if(registry.entries,
                [now_ms](const RegistryEntry& e) { return e.expires_ms <= now_ms; });

  WindowListResult result;
  std::size_t running_size = kListBaseBytes;
  for (const WindowCandidate& candidate : candidates) {
    if (!eligible_for_row(candidate)) continue;
    // The counter advances for every eligible candidate considered, also the one that
    // then ends the list, so an identifier is never issued twice.
    std::string window_id = next_window_id(registry);
    WindowRow row = make_row(window_id, candidate);
    if (result.rows.size() >= kMaxRows) {
      result.truncated = true;
      break;
    }
    running_size += row_size(row) + 1;
    if (running_size > kMaxListBytes) {
      result.truncated = true;
      break;
    }
    if (longer_than(candidate.title, kMaxTitleBytes) ||
        longer_than(candidate.app_name, kMaxAppNameBytes)) {
      result.truncated = true;
    }
    remember(registry, window_id, candidate, now_ms);
    result.rows.push_back(std::move(row));
  }
  return result;
}

Result<WindowRow> window_row_for(WindowRegistry& registry, const WindowCandidate& candidate,
                                 uint64_t now_ms) {
  if (candidate.host_owned) return ErrorCode::host_denied;
  WindowListResult list = build_window_rows(registry, {candidate}, now_ms);
  if (list.rows.empty()) return ErrorCode::window_stale;
  return std::move(list.rows.front());
}

Result<WindowCandidate> lookup_window_id(const WindowRegistry& registry,
                                         const std::string& window_id, uint64_t now_ms) {
  for (const RegistryEntry& entry : registry.entries) {
    if (entry.window_id == window_id && entry.expires_ms > now_ms) return entry.candidate;
  }
  return ErrorCode::window_stale;
}

Result<WindowCandidate> resolve_remembered_window(
    const WindowCandidate& remembered, const std::vector<WindowCandidate>& candidates) {
  // Title and application name take no part: a retitled window is still the same window,
  // while a restarted owner (new start time) makes it a different one.
  const auto same_window = [&](const WindowCandidate& c) {
    return c.window_number == remembered.window_number && c.pid == remembered.pid &&
           c.native_window_number == remembered.native_window_number &&
           c.owner_start_us == remembered.owner_start_us;
  };
  auto match = std::find_if(candidates.begin(), candidates.end(), same_window);
  if (match == candidates.end()) return ErrorCode::window_stale;
  if (match->host_owned) return ErrorCode::host_denied;
  if (match->stale) return ErrorCode::window_stale;
  return *match;
}

bool candidate_matches(const WindowCandidate& candidate, std::optional<uint32_t> pid,
                       const std::optional<std::string>& title) {
  if (candidate.stale || candidate.native_window_number < 2) return false;
  if (pid) {
    if (!candidate.pid || *candidate.pid < 0 || static_cast<uint32_t>(*candidate.pid) != *pid) {
      return false;
    }
  }
  if (!title) return true;
  const std::string trimmed = trim(*title);
  if (trimmed.empty()) return true;
  const std::string query = normalize_for_match(trimmed);
  return contains(candidate.title, query) || contains(candidate.app_name, query);
}

Result<std::size_t> select_candidate(const std::vector<WindowCandidate>& candidates,
                                     std::optional<uint32_t> pid,
                                     const std::optional<std::string>& title) {
  ErrorCode outcome = ErrorCode::activate_not_found;
  std::optional<std::size_t> choice;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const WindowCandidate& candidate = candidates[i];
    if (!candidate_matches(candidate, pid, title)) continue;
    if (candidate.host_owned) {
      outcome = ErrorCode::host_denied;
      continue;
    }
    if (choice) return ErrorCode::activate_ambiguous;
    choice = i;
  }
  if (choice) return *choice;
  return outcome;
}

}  // namespace qf
