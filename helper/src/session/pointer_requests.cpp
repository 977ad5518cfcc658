#include "session/pointer_requests.h"

#include <algorithm>
#include <utility>

#include "diagnostics/refusal_details.h"
#include "platform/desktop_state.h"
#include "platform/host_side.h"
#include "platform/input.h"
#include "protocol/geometry.h"

namespace qf {
namespace {

constexpr std::size_t kMaxCaptureTokenLength = 128;

bool is_token_text(const std::string& token) {
  const auto token_char = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '_';
  };
  return !token.empty() && token.size() <= kMaxCaptureTokenLength &&
         std::all_of(token.begin(), token.end(), token_char);
}

// What the binding recorded: the capture's desktop state and its foreground window's frame.
PointerDesktopState bound_desktop(const FrameBinding& binding) {
  return PointerDesktopState{binding.desktop_state, binding.foreground_frame};
}

// Before the pointer moves and before the action: the screen unlocked, the desktop still the
// bound one and the hit window its foreground.
Status recheck_bound_desktop(const HostIdentity& host, const FrameBinding& binding,
                             const WindowKey& hit, const std::vector<uint64_t>& host_windows,
                             std::optional<WindowKey>& foreground) {
  if (screen_locked()) return ErrorCode::screen_locked;
  auto fresh = pointer_desktop_snapshot();
  QF_TRY(fresh);
  QF_TRY(explained(compare_pointer_desktop(bound_desktop(binding), *fresh), "desktop",
                   [&] { return desktop_difference(bound_desktop(binding), *fresh); }));
  foreground = fresh->state.foreground;
  return check_pointer_target(host, hit, foreground, host_windows);
}

}  // namespace

Outcome handle_capture_begin(Session& session, const CaptureBegin&) {
  session.epoch_step();
  if (!session.open) return ErrorCode::invalid_state;
  auto state = pointer_desktop_snapshot();
  QF_TRY(state);
  // Nothing to point at: a capture without a foreground window could never be bound.
  if (!state->state.foreground) return ErrorCode::capture_mismatch;

  CaptureRecord capture;
  capture.recorded_state = std::move(*state);
  capture.token = session.issue_token("capture_");
  capture.expires_ms = add_saturating(session.now_ms(), kCaptureLifetimeMs);
  capture.epoch = session.epoch;
  nlohmann::json result = {{"capture_token", capture.token},
                           {"snapshot", desktop_state_json(capture.recorded_state.state)}};
  session.capture = std::move(capture);
  return Outcome::success(std::move(result));
}

Outcome handle_frame_bind(Session& session, const FrameBind& request) {
  session.binding.reset();
  if (!session.open) return ErrorCode::invalid_state;
  auto current = pointer_desktop_snapshot();  // no foreground is allowed here
  QF_TRY(current);

  std::optional<CaptureRecord> capture = std::exchange(session.capture, std::nullopt);
  if (!capture) return ErrorCode::capture_missing;
  if (!is_token_text(request.capture_token) || request.capture_token != capture->token) {
    return ErrorCode::capture_mismatch;
  }
  if (capture->epoch != session.epoch) {
    return refused(ErrorCode::capture_mismatch, "capture_token",
                   [&] { return token_epoch(capture->epoch, session.epoch); });
  }
  if (session.now_ms() >= capture->expires_ms) {
    return refused(ErrorCode::capture_expired, "capture_token",
                   [&] { return token_expiry(capture->expires_ms, session.now_ms()); });
  }
  // Any change of displays or foreground, or a foreground window moved or resized since the
  // capture: the image shows another desktop.
  if (!explained(compare_pointer_desktop(capture->recorded_state, *current), "desktop",
                 [&] { return desktop_difference(capture->recorded_state, *current); }).ok()) {
    return ErrorCode::capture_mismatch;
  }
  const std::optional<WindowKey>& recorded_foreground = capture->recorded_state.state.foreground;
  if (!recorded_foreground) return ErrorCode::capture_mismatch;

  const HostIdentity& host = session.open->host;
  auto host_windows = host_window_numbers(host);
  QF_TRY(host_windows);
  QF_TRY(check_pointer_target(host, *recorded_foreground, recorded_foreground, *host_windows));

  FrameBinding binding{request.binding_id,
                       capture->recorded_state.state,
                       request.image,
                       request.display,
                       request.topology_generation,
                       session.epoch,
                       capture->recorded_state.foreground_frame};
  QF_TRY(validate_binding(binding));
  session.binding = std::move(binding);
  return Outcome::success();
}

Outcome handle_act(Session& session, const Act& request) {
  const std::optional<FrameBinding> binding = std::exchange(session.binding, std::nullopt);
  if (!binding) return ErrorCode::binding_missing;
  if (request.binding_id != binding->binding_id ||
      request.topology_generation != binding->topology_generation) {
    return ErrorCode::binding_mismatch;
  }
  if (!session.open) return ErrorCode::invalid_state;
  // A button a click could not let go of, or a key left down, must come up before anything
  // else is posted.
  QF_TRY(retry_held_releases(session.open->held_buttons));
  QF_TRY(retry_held_key_releases(session.held_keys));
  if (binding->epoch != session.epoch) {
    return refused(ErrorCode::binding_mismatch, "binding_epoch",
                   [&] { return token_epoch(binding->epoch, session.epoch); });
  }
  if (const auto* scroll = std::get_if<Scroll>(&request.action)) {
    QF_TRY(validate_scroll_steps(scroll->delta_x, scroll->delta_y));
  }
  auto target = map_to_screen(binding->display, request.x, request.y);
  QF_TRY(target);

  auto current = pointer_desktop_snapshot();
  QF_TRY(current);
  QF_TRY(explained(compare_pointer_desktop(bound_desktop(*binding), *current), "desktop",
                   [&] { return desktop_difference(bound_desktop(*binding), *current); }));
  auto hit = window_at_desktop_offset(*target);
  QF_TRY(explained(hit.status(), "window_at_point",
                   [&] { return RefusalDetail().point("point", target->x, target->y); }));
  const HostIdentity& host = session.open->host;
  auto host_windows = host_window_numbers(host);  // serves every later check of this act
  QF_TRY(host_windows);
  QF_TRY(check_pointer_target(host, *hit, current->state.foreground, *host_windows));

  std::optional<WindowKey> foreground;
  QF_TRY(recheck_bound_desktop(host, *binding, *hit, *host_windows, foreground));

  // From here on the pointer stays where it was moved, whatever a later check finds.
  auto arrival = move_pointer(*target);
  QF_TRY(arrival);
  if (arrival->under.window != hit->window) {
    return refused(ErrorCode::target_not_foreground, "pointer_arrival", [&] {
      return window_under_point(target->x, target->y, hit->window, arrival->under);
    });
  }
  QF_TRY(check_pointer_target(host, *hit, foreground, *host_windows));
  QF_TRY(recheck_bound_desktop(host, *binding, *hit, *host_windows, foreground));

  // A stop signal ends a scroll between its wheel steps.
  QF_TRY(perform_pointer_action(session.open->held_buttons, host, request.action,
                                arrival->target, bound_desktop(*binding), hit->window,
                                [&session] { return not_stopping(session); }));
  return Outcome::success({{"committed", true}});
}

}  // namespace qf
