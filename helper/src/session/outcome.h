// Outcome: what a request handler returns — a result object, or one ErrorCode with the
// detail that two codes carry (the menu detail of "a11y_menu_item_missing" and the candidate
// rows of "activate_ambiguous") — and whether the frame loop ends after writing it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/error_code.h"
#include "protocol/result.h"
#include "windows/window_rows.h"

namespace qf {

struct MenuMissDetail {
  std::vector<std::string> siblings;  // titles found where the path broke off
  uint64_t depth = 0;                 // path entries matched
  bool operator==(const MenuMissDetail&) const = default;
};

struct AmbiguousWindows {
  std::vector<WindowRow> candidates;
  bool truncated = false;
};

struct Outcome {
  Outcome(ErrorCode code) : error(code) {}  // NOLINT(google-explicit-constructor)
  static Outcome success(nlohmann::json result = nlohmann::json::object()) {
    Outcome outcome;
    outcome.result = std::move(result);
    return outcome;
  }

  bool ok() const { return !error.has_value(); }

  std::optional<ErrorCode> error;
  nlohmann::json result = nlohmann::json::object();
  std::optional<MenuMissDetail> menu;        // only with a11y_menu_item_missing
  std::optional<AmbiguousWindows> ambiguous; // only with activate_ambiguous
  bool end = false;                          // close: the loop ends after this response

 private:
  Outcome() = default;
};

}  // namespace qf
