// The frame loop: the only loop of quillfern. It reads request frames from non-blocking
// standard input, answers every complete line with exactly one flushed response in order,
// and watches the stop flag and the parent process while idle.
#pragma once

#include <sys/types.h>

#include <atomic>

#include "session/session.h"

namespace qf {

struct FrameLoopIo {
  int input_fd = 0;
  int output_fd = 1;
  const std::atomic<bool>* stop = nullptr;  // set by signal handlers; never reset
  pid_t parent_pid = 0;                     // the parent seen at start
};

// Returns when the loop ends: stop flag, parent gone, end of input, input or output error, or
// an answered close. Tearing the session down is the caller's job.
void run_frame_loop(Session& session, const FrameLoopIo& io);

// The host counts as gone when the process was re-parented to launchd/init or to anyone else.
bool parent_gone(pid_t parent_pid);

}  // namespace qf
