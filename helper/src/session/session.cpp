#include "session/session.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

#include "platform/clock.h"
#include "platform/wait/interruptible_wait.h"

namespace qf {

uint64_t add_saturating(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                       : a + b;
}

Session::Session(uint32_t host_pid_value, timespec start, std::array<uint64_t, 2> registry_keys)
    : host_pid(host_pid_value), start_instant(start), switches(make_switch_ledger()) {
  window_registry.keys = registry_keys;
}

uint64_t Session::now_ms() const { return elapsed_ms(start_instant, uptime_now()); }

void Session::epoch_step() {
  epoch += 1;
  drop_interaction();
}

void Session::drop_interaction() {
  capture.reset();
  binding.reset();
  tree.reset();
}

std::string Session::issue_token(std::string_view prefix) {
  token_counter += 1;
  char digits[40];
  std::snprintf(digits, sizeof digits, "%016" PRIx64 "_%016" PRIx64, token_counter, now_ms());
  std::string token(prefix);
  token += digits;
  return token;
}

bool Session::stop_requested() const {
  if (stop != nullptr && stop->load()) return true;
  return parent_pid != 0 && parent_gone(parent_pid);
}

Status not_stopping(const Session& session) {
  return session.stop_requested() ? Status(ErrorCode::macos_action_failed) : Status();
}

}  // namespace qf
