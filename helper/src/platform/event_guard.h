// EventGuard: what a sequence of posted events or performed actions asks before each of its
// steps (a typed run, a key, a wheel step). The operations themselves test the screen lock
// and their own target first; the guard adds what only the caller knows — whether the
// process is stopping and whether the desktop still shows what the request was checked
// against. Success lets the step go out; a failure ends the sequence there with its code,
// and what was posted stays posted. An empty guard lets every step go.
#pragma once

#include <functional>

#include "protocol/result.h"

namespace qf {

using EventGuard = std::function<Status()>;

inline Status ask(const EventGuard& guard) { return guard ? guard() : Status(); }

}  // namespace qf
