// The process table as libproc reports it. A process is identified by its pid together with
// its start time in microseconds; a pid alone never identifies the host.
#pragma once

#include <cstdint>
#include <optional>

namespace qf {

struct ProcessInfo {
  int32_t pid = 0;
  int32_t ppid = 0;
  uint64_t start_us = 0;  // pbi_start_tvsec * 1000000 + pbi_start_tvusec
};

// proc_pidinfo with PROC_PIDTBSDINFO: present only when the call returns the full 136-byte
// record and that record names the pid asked for. Never called with a negative pid.
std::optional<ProcessInfo> read_process_info(int32_t pid);

}  // namespace qf
