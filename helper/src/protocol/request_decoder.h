// decode_request: one request line (without its "\n" and without one trailing "\r") into a
// typed Request, strictly: unknown, repeated or missing members, unknown ops or kinds, wrong
// JSON types, out-of-range integers, nesting deeper than 127 levels, trailing characters and a
// leading byte order mark all fail. A failure carries no detail: the frame loop answers every
// failure the same way ("invalid_request" with a null id).
#pragma once

#include <optional>
#include <string_view>

#include "protocol/request.h"

namespace qf {

std::optional<Request> decode_request(std::string_view line);
// The "op" string of a decoded request.
std::string_view request_op(const Request& request);

}  // namespace qf
