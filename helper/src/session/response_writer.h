// Writes response lines to standard output: one compact JSON object, one "\n", and the line
// is out before the next request is looked at. Dispatcher responses come from nlohmann::json
// (members sorted at every level, control bytes escaped, everything else raw); the two frame
// errors have their own fixed member order and are written by hand. Standard output is
// non-blocking when it is a pipe or a socket, and a terminal is waited on before each write:
// while the host does not read, the writer waits for room, and gives the line up on a stop
// signal or the parent's end.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/wait/interruptible_wait.h"
#include "protocol/error_code.h"

namespace qf {

// The compact text of a response, without the "\n".
std::string response_text(const nlohmann::json& response);
// {"id":null,"ok":false,"error":{"code":"…"}}
std::string frame_error_text(ErrorCode code);

class ResponseWriter {
 public:
  ResponseWriter(int fd, InterruptibleWait& wait)
      : fd_(fd), wait_(wait), may_block_(may_block(fd)) {}
  // Writes the line and its "\n" completely; false on any output error, and when a stop
  // signal or the parent's end comes while the host is not reading.
  bool write_line(std::string_view line);

 private:
  int fd_;
  InterruptibleWait& wait_;
  bool may_block_;  // a blocking terminal or device: waited on before every write
};

}  // namespace qf
