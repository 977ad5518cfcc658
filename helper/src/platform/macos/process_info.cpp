#include "platform/process_info.h"

#include <iterator>

#include "platform/frameworks.h"

namespace qf {
namespace {

// The record libproc fills for PROC_PIDTBSDINFO; a shorter answer is no answer.
static_assert(sizeof(proc_bsdinfo) == 136, "proc_bsdinfo must be the 136-byte record");

constexpr uint64_t kMicrosecondsPerSecond = 1000000;

std::optional<ProcessInfo> read_bsd_info(int32_t pid) {
  proc_bsdinfo info{};
  const int filled = proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info);
  if (filled != static_cast<int>(sizeof info)) return std::nullopt;
  // A record about another process (the pid was reused, or the call misbehaved) is no answer.
  if (info.pbi_pid != static_cast<uint32_t>(pid)) return std::nullopt;
  return ProcessInfo{pid, static_cast<int32_t>(info.pbi_ppid),
                     info.pbi_start_tvsec * kMicrosecondsPerSecond + info.pbi_start_tvusec};
}

std::optional<ProcessInfo> read_kernel_record(int32_t pid) {
  int name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
  kinfo_proc record{};
  size_t length = sizeof record;
  const auto levels = static_cast<unsigned int>(std::size(name));
  if (sysctl(name, levels, &record, &length, nullptr, 0) != 0) return std::nullopt;
  // A pid that names no process succeeds with nothing filled in.
  if (length != sizeof record || record.kp_proc.p_pid != pid) return std::nullopt;
  const auto seconds = record.kp_proc.p_starttime.tv_sec;
  const auto microseconds = record.kp_proc.p_starttime.tv_usec;
  if (seconds < 0 || microseconds < 0 ||
      static_cast<uint64_t>(microseconds) >= kMicrosecondsPerSecond) {
    return std::nullopt;
  }
  return ProcessInfo{pid, record.kp_eproc.e_ppid,
                     static_cast<uint64_t>(seconds) * kMicrosecondsPerSecond +
                         static_cast<uint64_t>(microseconds)};
}

}  // namespace

std::optional<ProcessInfo> read_process_info(int32_t pid) {
  if (pid < 0) return std::nullopt;
  if (std::optional<ProcessInfo> info = read_bsd_info(pid)) return info;
  return read_kernel_record(pid);
}

}  // namespace qf
