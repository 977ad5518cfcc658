/*
 * Decodes a chunk, cuts it at each line feed and interprets every ended line, with the text held
 * over from earlier reads in front; the unended tail is kept for the next chunk.
 */
#include "shim_receive_buffer.h"

#include "shim_host_lines.h"

namespace perchlet {

HostInput ShimReceiveBuffer::take(std::string_view chunk) {
  HostInput input;
  const std::string text = decoder_.decode(chunk);
  std::string_view rest = text;
  for (std::size_t feed = rest.find('\n'); feed != std::string_view::npos;
       feed = rest.find('\n')) {
    const std::string_view ending = rest.substr(0, feed);
    rest.remove_prefix(feed + 1);
    // Checked before appending, so a line of exactly 4096 units is accepted, while 4000 units held
    // plus 97 new ones overflow.
    if (open_line_units_ + utf16_length(ending) > kMaxLineUtf16Units) {
      input.end = ShimEnd::kOverflow;
      return input;
    }
    open_line_.append(ending);
    const HostLine line = interpret_host_line(open_line_);
    open_line_.clear();
    open_line_units_ = 0;
    if (line.kind == HostLine::Kind::kQuit) {
      input.end = ShimEnd::kQuit;
      return input;
    }
    if (line.kind == HostLine::Kind::kBadge) input.badge_labels.push_back(line.badge_label);
  }
  open_line_units_ += utf16_length(rest);
  open_line_.append(rest);
  if (open_line_units_ > kMaxLineUtf16Units) input.end = ShimEnd::kOverflow;
  return input;
}

}  // namespace perchlet
