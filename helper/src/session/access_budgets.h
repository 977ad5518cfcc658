// How long one request's accessibility work may take, by request kind (docs/protocol.md).
// Other applications answer each call within the messaging timeout, but a request makes many
// calls: these bound the whole. Requests that ask nothing of other applications have none.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/request.h"

namespace qf {

inline constexpr uint64_t kSnapshotBudgetMs = 5000;    // a11y_snapshot
inline constexpr uint64_t kReadBudgetMs = 5000;        // a11y_read
inline constexpr uint64_t kElementBudgetMs = 5000;     // a11y_act, a11y_menu
inline constexpr uint64_t kListingBudgetMs = 3000;     // a11y_list_windows
inline constexpr uint64_t kActivationBudgetMs = 5000;  // a11y_activate, its wait included

std::optional<uint64_t> access_budget_ms(const Request& request);

}  // namespace qf
