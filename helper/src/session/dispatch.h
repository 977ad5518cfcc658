// dispatch: runs the handler of a decoded request's op and wraps its Outcome in the response
// envelope — {"id","ok":true,"result"} or {"error":{"code",…details},"id","ok":false} —
// with members in ascending key order at every level.
#pragma once

#include <nlohmann/json.hpp>

#include "protocol/request.h"
#include "session/outcome.h"
#include "session/session.h"

namespace qf {

struct Response {
  nlohmann::json value;
  bool end = false;  // close: write this response, flush it, and stop reading
};

Response dispatch(Session& session, const Request& request);
nlohmann::json envelope(uint64_t id, const Outcome& outcome);

}  // namespace qf
