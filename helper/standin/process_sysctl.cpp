// sysctl, for the one name quillfern asks: {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid}, the
// kernel's process record, over the process table of process_table.h. Any user may read it,
// so a process of another user answers here although proc_pidinfo refuses it.
//
// As on a Mac: a pid that names no process succeeds with a length of 0; a buffer shorter than
// the record is ENOMEM; the node is read-only (a new value is EPERM); a missing pid level is
// EINVAL. With no buffer the call reports the size one record needs. Any other name answers
// ENOENT here (the stand-in knows no other), and the `process_sysctl` fault refuses every
// record with EPERM, as a sandbox that denies process information does.
#include <cerrno>

#include "standin/hooks.h"
#include "standin/process_table.h"

using namespace standin;

extern "C" int sysctl(int* name, unsigned int namelen, void* oldp, size_t* oldlenp, void* newp,
                      size_t) {
  refresh_desktop_from_file();
  ++call_counts().sysctl;
  const auto fail = [](int code) {
    errno = code;
    return -1;
  };
  if (name == nullptr) return fail(EFAULT);
  if (namelen < 3 || name[0] != CTL_KERN || name[1] != KERN_PROC || name[2] != KERN_PROC_PID) {
    return fail(ENOENT);
  }
  if (namelen != 4) return fail(EINVAL);
  if (newp != nullptr) return fail(EPERM);
  if (oldlenp == nullptr) return fail(EFAULT);
  if (desktop().faults.process_sysctl) return fail(EPERM);

  const std::optional<ProcessEntry> entry = look_up_process(name[3]);
  if (!entry) {
    *oldlenp = 0;
    return 0;
  }
  if (oldp == nullptr) {
    *oldlenp = sizeof(kinfo_proc);
    return 0;
  }
  if (*oldlenp < sizeof(kinfo_proc)) return fail(ENOMEM);
  kinfo_proc record{};
  record.kp_proc.p_pid = entry->process.pid;
  record.kp_proc.p_starttime.tv_sec = static_cast<time_t>(entry->process.start_us / 1000000);
  record.kp_proc.p_starttime.tv_usec = static_cast<suseconds_t>(entry->process.start_us % 1000000);
  record.kp_eproc.e_ppid = entry->process.ppid;
  *static_cast<kinfo_proc*>(oldp) = record;
  *oldlenp = sizeof record;
  return 0;
}
