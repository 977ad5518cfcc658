// The request's budget (platform/access_budget.h, the same as on the Mac) as the AT-SPI engine
// asks it. Applications are known on the bus by their unique names; the budget knows pids, so
// a name is turned into its pid (asked of the bus daemon once per connection) only when the
// budget needs one: when a call timed out, or once any did.
#pragma once

#include <string>

#include "platform/access_budget.h"

namespace qf::atspi {

class AccessibilityBus;

// Whether a call to `app` would still be sent with `reserve_ms` to spare: time is left and the
// application has not timed out twice in this request. Notes the skip when not.
bool may_ask(AccessibilityBus& bus, const std::string& app, uint64_t reserve_ms = 0);
inline bool may_walk_on(AccessibilityBus& bus, const std::string& app) {
  return may_ask(bus, app, kWrapUpReserveMs);
}
// Counts a timed-out call against `app`.
void note_timeout(AccessibilityBus& bus, const std::string& app);
// For listings and waits: whether any of the request's time is left.
inline bool time_left() { return access_time_left(); }

}  // namespace qf::atspi
