#include "session/response_writer.h"

#include <unistd.h>

#include <cerrno>

namespace qf {

std::string response_text(const nlohmann::json& response) {
  // Invalid UTF-8 cannot reach here (requests are validated, platform texts are converted
  // from CFString), but a replacement character is still better than an exception.
  return response.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string frame_error_text(ErrorCode code) {
  std::string text = R"({"id":null,"ok":false,"error":{"code":")";
  text += wire_string(code);
  text += R"("}})";
  return text;
}

bool ResponseWriter::write_line(std::string_view line) {
  std::string buffer;
  buffer.reserve(line.size() + 1);
  buffer.append(line);
  buffer.push_back('\n');

  std::size_t written = 0;
  while (written < buffer.size()) {
    if (may_block_ && wait_.wait(fd_, WaitFor::writable) == WaitEnd::stop) return false;
    const ssize_t n = ::write(fd_, buffer.data() + written, buffer.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_.wait(fd_, WaitFor::writable) == WaitEnd::stop) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace qf
