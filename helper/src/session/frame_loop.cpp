#include "session/frame_loop.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "platform/wait/interruptible_wait.h"
#include "protocol/request_decoder.h"
#include "session/dispatch.h"
#include "session/frame_reader.h"
#include "session/response_writer.h"

namespace qf {
namespace {

constexpr std::size_t kChunkBytes = 8192;

// Decodes and answers one complete frame; how the loop ends when it must end after it.
std::optional<ProcessEnd> answer_frame(Session& session, const InputFrame& frame,
                                       ResponseWriter& writer, const std::atomic<bool>& stop) {
  const auto written = [&writer](std::string_view line) -> std::optional<ProcessEnd> {
    if (writer.write_line(line)) return std::nullopt;
    return ProcessEnd::output_error;
  };
  if (frame.kind == InputFrame::Kind::too_large) {
    session.drop_interaction();
    log_frame_error(ErrorCode::frame_too_large);
    return written(frame_error_text(ErrorCode::frame_too_large));
  }
  const std::optional<Request> request = decode_request(frame.line);
  if (!request) {
    session.drop_interaction();
    log_frame_error(ErrorCode::invalid_request);
    return written(frame_error_text(ErrorCode::invalid_request));
  }
  const Response response = dispatch(session, *request);
  // A stop signal or the parent's end during the request may have cut it short: the process
  // ends unanswered.
  if (stop.load() || session.stop_requested()) return ProcessEnd::signal;
  if (const auto end = written(response_text(response.value))) return end;
  if (response.end) return ProcessEnd::closed;
  return std::nullopt;
}

}  // namespace

ProcessEnd run_frame_loop(Session& session, const FrameLoopIo& io) {
  InterruptibleWait wait(io.stop, io.parent_pid);
  FrameReader reader;
  ResponseWriter writer(io.output_fd, wait);
  std::array<char, kChunkBytes> chunk{};
  std::size_t fill = 0;
  std::size_t position = 0;
  bool in_line = false;  // the rest of a line is being read: no check point until it ends
  const bool input_may_block = may_block(io.input_fd);

  while (true) {
    if (!in_line && io.stop->load()) return ProcessEnd::signal;
    in_line = false;
    if (position == fill) {
      if (input_may_block && wait.wait(io.input_fd, WaitFor::readable) == WaitEnd::stop) {
        return ProcessEnd::signal;
      }
      const ssize_t n = ::read(io.input_fd, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (wait.wait(io.input_fd, WaitFor::readable) == WaitEnd::stop) return ProcessEnd::signal;
        continue;
      }
      if (n <= 0) {  // end of input, or an input error
        reader.drop_partial();
        return n == 0 ? ProcessEnd::end_of_input : ProcessEnd::input_error;
      }
      fill = static_cast<std::size_t>(n);
      position = 0;
    }
    const std::optional<InputFrame> frame =
        reader.next(std::string_view(chunk.data(), fill), position);
    if (!frame) {
      in_line = true;
      continue;
    }
    if (const auto end = answer_frame(session, *frame, writer, *io.stop)) return *end;
  }
}

}  // namespace qf
