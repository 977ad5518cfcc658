// The storage shared between a waiting query and the system's completion handler.
//
// The handler runs on a thread of the system's choosing and may run long after the query
// gave up and returned. Both sides therefore hold it through std::shared_ptr: whichever
// finishes last frees it, so a late handler always writes to live memory that nobody reads
// any more. All members are guarded by one mutex; thread-safe in every method.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "authorization_result.h"

namespace tollbeck {

class SettingsHandoff {
 public:
  // Called by the completion handler, at most once that matters: the first answer is kept.
  void deliver(const NotificationSettings& settings);

  // Blocks the caller until an answer was delivered or the limit passed from now; returns
  // the answer, or nothing on timeout. A zero or negative limit only looks once.
  std::optional<NotificationSettings> wait_for(std::chrono::nanoseconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable delivered_;
  bool done_ = false;
  NotificationSettings settings_;
};

}  // namespace tollbeck
