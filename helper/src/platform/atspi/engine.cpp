#include "platform/atspi/engine.h"

namespace qf::atspi {

Engine::Engine(std::unique_ptr<AccessibilityBus> bus, std::unique_ptr<XDisplay> display,
               HostCheck host_owned, StartTime start_time)
    : bus_(std::move(bus)),
      display_(std::move(display)),
      switches_(std::make_unique<AccessibilitySwitches>(*bus_)),
      host_owned_(std::move(host_owned)),
      start_time_(std::move(start_time)) {}

Engine::~Engine() { switches_.reset(); }  // puts the switches back before the bus goes

std::unique_ptr<Engine> Engine::open(HostCheck host_owned, StartTime start_time,
                                     _XDisplay* borrowed) {
  std::unique_ptr<AccessibilityBus> bus = AccessibilityBus::connect();
  if (!bus) return nullptr;
  std::unique_ptr<XDisplay> display =
      borrowed != nullptr ? XDisplay::borrow(borrowed) : XDisplay::open();
  if (!display) return nullptr;
  return std::unique_ptr<Engine>(
      new Engine(std::move(bus), std::move(display), std::move(host_owned), std::move(start_time)));
}

std::optional<std::string> Engine::application_of(int32_t pid) {
  for (const std::string& app : bus_->applications()) {
    if (bus_->pid_of(app) == pid) return app;
  }
  return std::nullopt;
}

bool Engine::ensure_switched_on() { return switches_->switch_on(); }

}  // namespace qf::atspi
