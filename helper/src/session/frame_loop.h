// The frame loop: the only loop of quillfern. It reads request frames from standard input
// (non-blocking when a pipe or socket; a terminal is waited on before each read) and answers every complete line with exactly one response in order. While
// idle, and while a response waits for the host to read, it sleeps until input, output room,
// a stop signal or the parent's end wakes it.
#pragma once

#include <sys/types.h>

#include <atomic>

#include "diagnostics/diagnostic_log.h"
#include "session/session.h"

namespace qf {

struct FrameLoopIo {
  int input_fd = 0;
  int output_fd = 1;
  const std::atomic<bool>* stop = nullptr;  // set by signal handlers; never reset
  pid_t parent_pid = 0;                     // the parent seen at start
};

// Returns when the loop ends, saying why: stop flag or parent gone (both `signal`; the caller
// tells them apart), end of input, input or output error, or an answered close. Tearing the
// session down is the caller's job.
ProcessEnd run_frame_loop(Session& session, const FrameLoopIo& io);

}  // namespace qf
