// How a check says why it refused, for the diagnostic log. A refusal detail holds numbers
// only — window numbers, pids, rectangles, points, times — under keys fixed at compile time,
// so no text of another application and nothing the host sent to be typed can reach the log
// through it. While the log is off, nothing is built: the detail is a callable that runs only
// for a refusal of a request that is being logged.
//
//   QF_TRY(explained(compare_desktop_state(a, b), "desktop", [&] { return desktop_difference(a, b); }));
//   return refused(ErrorCode::capture_expired, "capture_token", [&] { return token_expiry(...); });
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/desktop_records.h"
#include "protocol/error_code.h"

namespace qf {

// A member name of a refusal detail: a string literal of the source, never a runtime value.
class LogKey {
 public:
  consteval LogKey(const char* text) : text_(text) {}  // NOLINT(google-explicit-constructor)
  const char* text() const { return text_; }

 private:
  const char* text_;
};

class RefusalDetail {
 public:
  RefusalDetail& number(LogKey key, int64_t value);
  RefusalDetail& count(LogKey key, uint64_t value);
  RefusalDetail& size(LogKey key, uint64_t width, uint64_t height);
  RefusalDetail& point(LogKey key, double x, double y);
  // {"pid": n|null, "window": n} or null.
  RefusalDetail& window(LogKey key, const std::optional<WindowKey>& window);
  // {"x","y","width","height"} or null.
  RefusalDetail& display(LogKey key, const std::optional<DisplayRect>& rect);
  RefusalDetail& frame(LogKey key, const std::optional<WindowFrame>& frame);
  RefusalDetail& pids(LogKey key, const std::vector<int32_t>& pids);

  const nlohmann::json& members() const { return members_; }

 private:
  nlohmann::json members_ = nlohmann::json::object();
};

// True while a request is being logged: only then is a refusal's detail built.
bool refusal_logging();
// Keeps `check`, the code it refused with and what differed for the request's log line; the
// last refusal kept is the one the line shows.
void record_refusal(LogKey check, ErrorCode code, RefusalDetail detail);

// Passes `status` (a Status or Result) on unchanged; a refusal is recorded first, with what
// `detail()` reports.
template <typename Checked, typename Detail>
Checked explained(Checked status, LogKey check, const Detail& detail) {
  if (!status.ok() && refusal_logging()) record_refusal(check, status.error(), detail());
  return status;
}

// Returns `code`, recorded as the refusal of `check` with what `detail()` reports.
template <typename Detail>
ErrorCode refused(ErrorCode code, LogKey check, const Detail& detail) {
  if (refusal_logging()) record_refusal(check, code, detail());
  return code;
}

}  // namespace qf
