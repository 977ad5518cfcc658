#include "session/frame_reader.h"

namespace qf {

std::optional<InputFrame> FrameReader::next(std::string_view chunk, std::size_t& position) {
  const std::string_view unread = chunk.substr(position);
  const std::size_t newline = unread.find('\n');
  const bool found = newline != std::string_view::npos;
  const std::size_t n = found ? newline : unread.size();

  if (!discarding_) {
    if (line_.size() + n > kMaxFrameBytes) {
      line_.clear();
      line_.shrink_to_fit();
      discarding_ = true;
    } else {
      line_.append(unread.substr(0, n));
    }
  }
  position += n + (found ? 1 : 0);
  if (!found) return std::nullopt;

  if (discarding_) {
    discarding_ = false;
    return InputFrame{InputFrame::Kind::too_large, {}};
  }
  InputFrame frame{InputFrame::Kind::line, std::move(line_)};
  line_.clear();
  if (!frame.line.empty() && frame.line.back() == '\r') frame.line.pop_back();
  return frame;
}

void FrameReader::drop_partial() {
  line_.clear();
  discarding_ = false;
}

}  // namespace qf
