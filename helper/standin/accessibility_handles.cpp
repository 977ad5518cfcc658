// How an AX call starts and how an element handle is resolved.
//
// Choices that follow macOS where the simulation has to pick:
// - An application handle names a pid, not an object: it is looked up afresh on every call,
//   so it keeps working across desktop reloads like a real one does while the process lives.
//   A pid with no application in the desktop (no process, or a process without a user
//   interface) answers kAXErrorCannotComplete to every call, as macOS does when nobody
//   answers for that pid.
// - An element handle holds its element weakly; once the element is removed, or the desktop
//   is replaced, it answers kAXErrorInvalidUIElement.
// - While this process is not trusted for accessibility, every call on an element answers
//   kAXErrorAPIDisabled, as macOS refuses them; creating elements still works.
// - Messaging timeouts are per element handle, as AXUIElement.h says: a timeout set on a
//   handle applies to that handle alone; every other handle, also one read through it (a
//   window, a child, a menu), waits the global timeout set on the system-wide element, else
//   the system's default of about 6 s.
// - A timing-out application answers kAXErrorCannotComplete to every call on it and on its
//   elements, after the messaging timeout has passed: the stand-in clock moves on by that
//   timeout. A batched read fails like this once, as a whole.
// - Answering with a large array takes the application time: an element's children_cost_us
//   is paid per child returned (charge_children), by whole reads of AXChildren, batched or
//   not, and by ranges of it; a count costs nothing. A cost past the messaging timeout fails
//   the whole call at the timeout, as a hung application's call does.
// - Every call that asks an application something is one round trip, however many
//   attributes it names; an application's round_trip_us moves the stand-in clock by that
//   much per round trip (sleeping for real when the virtual clock is off, as in the binary).
#include <cmath>

#include "standin/accessibility_internal.h"
#include "standin/hooks.h"

namespace standin::ax {
namespace {

constexpr float kDefaultMessagingTimeout = 6.0f;  // seconds, the system's default

// Waits on the stand-in clock: moves virtual time, or sleeps in the binary.
void wait_us(uint64_t us) {
  const timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000 * 1000)};
  standin_nanosleep(&pause, nullptr);
}

}  // namespace

uint64_t messaging_timeout_us(const AXElementObject& handle) {
  float seconds =
      handle.messaging_timeout > 0 ? handle.messaging_timeout : global_messaging_timeout();
  if (seconds <= 0) seconds = kDefaultMessagingTimeout;
  return static_cast<uint64_t>(std::llround(static_cast<double>(seconds) * 1e6));
}

void wait_out_timeout(const AXElementObject& handle) { wait_us(messaging_timeout_us(handle)); }

AXError charge_children(const Resolved& target, std::size_t count) {
  if (target.element == nullptr || target.element->children_cost_us == 0 || count == 0) {
    return kAXErrorSuccess;
  }
  const uint64_t cost = target.element->children_cost_us * count;
  const uint64_t timeout = messaging_timeout_us(*target.handle);
  if (cost > timeout) {
    wait_us(timeout);
    return kAXErrorCannotComplete;
  }
  wait_us(cost);
  return kAXErrorSuccess;
}

void enter_call() {
  ++call_counts().ax_calls;
  refresh_desktop_from_file();
}

float& global_messaging_timeout() {
  static float seconds = 0;
  return seconds;
}

std::optional<std::string> name_of(CFStringRef name) {
  if (name == nullptr || object_of(name)->kind != CFKind::string) return std::nullopt;
  return string_utf8(name);
}

App* find_app(int32_t pid) {
  for (App& app : desktop().apps)
    if (app.pid == pid) return &app;
  return nullptr;
}

AXError resolve(AXUIElementRef ref, Resolved& out) {
  if (ref == nullptr || object_of(ref)->kind != CFKind::ax_element) return kAXErrorIllegalArgument;
  auto* handle = object_as<AXElementObject>(ref);
  out = Resolved{handle, nullptr, nullptr};
  ++call_counts().ax_round_trips;
  if (!desktop().trusted) return kAXErrorAPIDisabled;
  if (handle->target == AXElementObject::Target::system_wide) return kAXErrorSuccess;

  const bool names_application = handle->target == AXElementObject::Target::application;
  App* app = find_app(handle->pid);
  if (app == nullptr) return names_application ? kAXErrorCannotComplete : kAXErrorInvalidUIElement;
  if (app->unreachable || app->element == nullptr) return kAXErrorCannotComplete;
  if (app->timeout) {
    wait_out_timeout(*handle);
    return kAXErrorCannotComplete;
  }
  if (app->round_trip_us > 0) wait_us(app->round_trip_us);
  out.app = app;
  if (names_application) {
    out.element = app->element;
    return kAXErrorSuccess;
  }
  out.element = handle->element.lock();
  if (out.element == nullptr || !is_attached(*app, out.element)) return kAXErrorInvalidUIElement;
  return kAXErrorSuccess;
}

AXUIElementRef new_handle(const App& app, const ElementPtr& element) {
  const auto target = element == app.element ? AXElementObject::Target::application
                                             : AXElementObject::Target::element;
  auto* handle = new AXElementObject(target, app.pid, element);
  return static_cast<AXUIElementRef>(ref_of(handle));
}

}  // namespace standin::ax
