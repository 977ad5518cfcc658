// proc_pidinfo with PROC_PIDTBSDINFO over the process table of process_table.h. Failures
// answer 0 with errno set, as on a Mac; a process of another user is refused with EPERM.
#include <cerrno>
#include <cstring>

#include "standin/hooks.h"
#include "standin/process_table.h"

using namespace standin;

extern "C" int proc_pidinfo(int pid, int flavor, uint64_t, void* buffer, int buffersize) {
  refresh_desktop_from_file();
  ++call_counts().proc_pidinfo;
  if (flavor != PROC_PIDTBSDINFO) {
    errno = EINVAL;
    return 0;
  }
  if (buffer == nullptr || buffersize < static_cast<int>(sizeof(proc_bsdinfo))) {
    errno = ENOMEM;
    return 0;
  }
  const std::optional<ProcessEntry> entry = look_up_process(pid);
  if (!entry) {
    errno = ESRCH;
    return 0;
  }
  if (entry->process.other_user) {
    errno = EPERM;
    return 0;
  }
  proc_bsdinfo info{};
  info.pbi_pid = static_cast<uint32_t>(entry->process.pid);
  info.pbi_ppid = static_cast<uint32_t>(entry->process.ppid);
  info.pbi_start_tvsec = entry->process.start_us / 1000000;
  info.pbi_start_tvusec = entry->process.start_us % 1000000;
  std::strncpy(info.pbi_comm, entry->name.c_str(), sizeof info.pbi_comm - 1);
  std::memcpy(buffer, &info, sizeof info);
  return static_cast<int>(sizeof info);
}
