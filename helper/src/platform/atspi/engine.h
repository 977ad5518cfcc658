// The AT-SPI accessibility engine of one open session: the accessibility bus, the X display
// it joins windows on, and the switches it turned on (put back when the engine ends, on every
// way out of the session). Every request reads applications afresh: nothing of another
// application is kept between requests but the bus's pid of each connection and the
// application's peer link.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/atspi/bus.h"
#include "platform/atspi/switches.h"
#include "platform/atspi/x_windows.h"

namespace qf::atspi {

// Whether a pid is the host or one of its descendants (the host ancestry rule); given by the
// platform that knows the host.
using HostCheck = std::function<bool(int32_t pid)>;
// A process's start time in microseconds (what tells a pid reused by another process apart);
// nullopt when the process cannot be read.
using StartTime = std::function<std::optional<uint64_t>(int32_t pid)>;

class Engine {
 public:
  // nullptr when the accessibility bus or the display cannot be reached. With a display given
  // (the platform's connection) the engine uses it and leaves it open; otherwise it opens its
  // own.
  static std::unique_ptr<Engine> open(HostCheck host_owned, StartTime start_time,
                                      _XDisplay* display = nullptr);
  ~Engine();

  AccessibilityBus& bus() { return *bus_; }
  XDisplay& display() { return *display_; }
  AccessibilitySwitches& switches() { return *switches_; }
  bool host_owned(int32_t pid) const { return host_owned_(pid); }
  std::optional<uint64_t> start_time(int32_t pid) const { return start_time_(pid); }

  // The unique bus name of the application with that pid, among those registered.
  std::optional<std::string> application_of(int32_t pid);
  // Turns the switches on (once); true when the listener was only just registered, so
  // applications may take a moment before they answer GetItems.
  bool ensure_switched_on();

 private:
  Engine(std::unique_ptr<AccessibilityBus> bus, std::unique_ptr<XDisplay> display,
         HostCheck host_owned, StartTime start_time);

  std::unique_ptr<AccessibilityBus> bus_;
  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<AccessibilitySwitches> switches_;
  HostCheck host_owned_;
  StartTime start_time_;
};

}  // namespace qf::atspi
