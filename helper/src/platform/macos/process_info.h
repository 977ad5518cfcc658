// The process table as the system reports it. A process is identified by its pid together
// with its start time in microseconds; a pid alone never identifies the host.
#pragma once

#include <cstdint>
#include <optional>

namespace qf {

struct ProcessInfo {
  int32_t pid = 0;
  int32_t ppid = 0;
  uint64_t start_us = 0;  // start seconds * 1000000 + start microseconds
};

// The parent and start time of a process. First proc_pidinfo with PROC_PIDTBSDINFO, which
// counts only when it returns the full 136-byte record naming the pid asked for. It refuses
// processes of other users (unless we are root), so then the kernel's process record through
// sysctl (kern.proc.pid), which anyone may read, counting only when it comes back whole and
// names that pid. Absent when neither answers. Never asks about a negative pid.
std::optional<ProcessInfo> read_process_info(int32_t pid);

}  // namespace qf
