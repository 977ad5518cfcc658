// The platform seam, the process table: a process's parent and start time as the system
// reports them. A process is identified by its pid together with its start time in
// microseconds; a pid alone never identifies the host.
#pragma once

#include <cstdint>
#include <optional>

namespace qf {

struct ProcessInfo {
  int32_t pid = 0;
  int32_t ppid = 0;
  uint64_t start_us = 0;  // start seconds * 1000000 + start microseconds
};

// The parent and start time of a process; absent when the system does not say. Never asks
// about a negative pid.
std::optional<ProcessInfo> read_process_info(int32_t pid);

// Its start time alone: what tells a pid reused by another process apart.
inline std::optional<uint64_t> process_start_us(int32_t pid) {
  const std::optional<ProcessInfo> info = read_process_info(pid);
  if (!info) return std::nullopt;
  return info->start_us;
}

}  // namespace qf
