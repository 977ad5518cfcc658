#include "platform/macos/process_info.h"

#include "platform/frameworks.h"

namespace qf {

// The record libproc fills for PROC_PIDTBSDINFO; a shorter answer is no answer.
static_assert(sizeof(proc_bsdinfo) == 136, "proc_bsdinfo must be the 136-byte record");

std::optional<ProcessInfo> read_process_info(int32_t pid) {
  if (pid < 0) return std::nullopt;
  proc_bsdinfo info{};
  const int filled = proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info);
  if (filled != static_cast<int>(sizeof info)) return std::nullopt;
  // A record about another process (the pid was reused, or the call misbehaved) is no answer.
  if (info.pbi_pid != static_cast<uint32_t>(pid)) return std::nullopt;
  return ProcessInfo{pid, static_cast<int32_t>(info.pbi_ppid),
                     info.pbi_start_tvsec * 1000000U + info.pbi_start_tvusec};
}

}  // namespace qf
