// The accessibility switches this process turns on for its session, and puts back.
//
// - org.a11y.Status.IsEnabled on the session bus: some toolkits expose their trees only while
//   it is set (GTK registers regardless). When it read false it is set for the session and
//   written back to false when the session ends.
// - A listener registered with the accessibility registry: applications answer
//   org.a11y.atspi.Cache.GetItems (their whole tree in one call) only once some assistive
//   client listens for an event. The registration is for one rare event, so applications send
//   next to nothing for it; it is withdrawn when the session ends, and the registry drops it by
//   itself should this process's connection go away first.
//
// put_back is owed on every way out of the session (close, end of input, a signal, the host's
// end): the destructor makes it too, and it is made outside any request's budget.
#pragma once

#include "platform/atspi/bus.h"

namespace qf::atspi {

class AccessibilitySwitches {
 public:
  explicit AccessibilitySwitches(AccessibilityBus& bus) : bus_(bus) {}
  ~AccessibilitySwitches() { put_back(); }
  AccessibilitySwitches(const AccessibilitySwitches&) = delete;
  AccessibilitySwitches& operator=(const AccessibilitySwitches&) = delete;

  // Turns on what is off; idempotent. True when the listener was just registered:
  // applications may take a moment to start answering GetItems.
  bool switch_on();
  void put_back();

  bool enabled_by_us() const { return enabled_by_us_; }
  bool listening() const { return listening_; }

 private:
  AccessibilityBus& bus_;
  bool enabled_by_us_ = false;
  bool listening_ = false;
};

// org.a11y.Status.IsEnabled as read now; nullopt when it cannot be read.
std::optional<bool> accessibility_enabled(AccessibilityBus& bus);

// The event the listener is registered for: rare, so applications send almost nothing for it.
inline constexpr const char* kListenerEvent = "object:attributes-changed";

}  // namespace qf::atspi
