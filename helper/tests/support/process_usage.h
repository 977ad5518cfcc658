// What Linux tells about a running process under /proc: how often it gave up the processor of
// its own accord, and how much processor time it has used. Tests read it to show that a
// process that has nothing to do sleeps instead of polling.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace qf::test {

struct ProcessUsage {
  uint64_t voluntary_switches = 0;  // voluntary_ctxt_switches of /proc/<pid>/status
  uint64_t cpu_ticks = 0;           // user plus system time of /proc/<pid>/stat, in clock ticks
};

// nullopt where /proc does not show the process (it ended, or this is not Linux).
std::optional<ProcessUsage> process_usage(pid_t pid);

}  // namespace qf::test
