#include "session/pointer_requests.h"

#include <utility>

#include "protocol/geometry.h"

namespace qf {

Outcome handle_capture_begin(Session& session, const CaptureBegin&) {
  session.epoch_step();
  if (!session.open) return ErrorCode::invalid_state;
  return ErrorCode::unsupported;  // the desktop reading follows with the pointer loop
}

Outcome handle_frame_bind(Session& session, const FrameBind&) {
  session.binding.reset();
  if (!session.open) return ErrorCode::invalid_state;
  return ErrorCode::unsupported;  // the desktop reading follows with the pointer loop
}

Outcome handle_act(Session& session, const Act& request) {
  std::optional<FrameBinding> binding = std::exchange(session.binding, std::nullopt);
  if (!binding) return ErrorCode::binding_missing;
  if (request.binding_id != binding->binding_id ||
      request.topology_generation != binding->topology_generation) {
    return ErrorCode::binding_mismatch;
  }
  if (!session.open) return ErrorCode::invalid_state;
  if (binding->epoch != session.epoch) return ErrorCode::binding_mismatch;
  if (const auto* scroll = std::get_if<Scroll>(&request.action)) {
    QF_TRY(validate_scroll_steps(scroll->delta_x, scroll->delta_y));
  }
  QF_TRY(map_to_screen(binding->display, request.x, request.y));
  return ErrorCode::unsupported;  // the desktop reading follows with the pointer loop
}

}  // namespace qf
