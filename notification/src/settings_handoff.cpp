#include "settings_handoff.h"

namespace tollbeck {

void SettingsHandoff::deliver(const NotificationSettings& settings) {
  {
    std::lock_guard lock(mutex_);
    if (done_) return;
    settings_ = settings;
    done_ = true;
  }
  delivered_.notify_all();
}

std::optional<NotificationSettings> SettingsHandoff::wait_for(std::chrono::nanoseconds limit) {
  // A steady deadline taken once, so that spurious wake-ups do not stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  if (!delivered_.wait_until(lock, deadline, [this] { return done_; })) return std::nullopt;
  return settings_;
}

}  // namespace tollbeck
