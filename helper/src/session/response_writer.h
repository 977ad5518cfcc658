// Writes response lines to standard output: one compact JSON object, one "\n", and the line
// is out before the next request is looked at. Dispatcher responses come from nlohmann::json
// (members sorted at every level, control bytes escaped, everything else raw); the two frame
// errors have their own fixed member order and are written by hand.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/error_code.h"

namespace qf {

// The compact text of a response, without the "\n".
std::string response_text(const nlohmann::json& response);
// {"id":null,"ok":false,"error":{"code":"…"}}
std::string frame_error_text(ErrorCode code);

class ResponseWriter {
 public:
  explicit ResponseWriter(int fd) : fd_(fd) {}
  // Writes the line and its "\n" completely; false on any output error.
  bool write_line(std::string_view line);

 private:
  int fd_;
};

}  // namespace qf
