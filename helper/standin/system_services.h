// Stand-in declarations of libproc's proc_pidinfo, the kernel's process record of sysctl,
// and CommonCrypto's random bytes.
//
// As on a Mac: proc_pidinfo with PROC_PIDTBSDINFO is refused (0, errno EPERM) for a process
// of another user unless the caller is root, while sysctl's KERN_PROC_PID record of any
// process may be read by anyone. sysctl answers a pid that names no process with success
// and a length of 0, not with an error.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/time.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif
// ---------------------------------------------------------------- libproc
#define PROC_PIDTBSDINFO 3
#define MAXCOMLEN 16

struct proc_bsdinfo {
  uint32_t pbi_flags;
  uint32_t pbi_status;
  uint32_t pbi_xstatus;
  uint32_t pbi_pid;
  uint32_t pbi_ppid;
  uid_t pbi_uid;
  gid_t pbi_gid;
  uid_t pbi_ruid;
  gid_t pbi_rgid;
  uid_t pbi_svuid;
  gid_t pbi_svgid;
  uint32_t rfu_1;
  char pbi_comm[MAXCOMLEN];
  char pbi_name[2 * MAXCOMLEN];
  uint32_t pbi_nfiles;
  uint32_t pbi_pgid;
  uint32_t pbi_pjobc;
  uint32_t e_tdev;
  uint32_t e_tpgid;
  int32_t pbi_nice;
  uint64_t pbi_start_tvsec;
  uint64_t pbi_start_tvusec;
};
// The caller passes this size and checks it comes back; the layout must match the Mac's.
#ifdef __cplusplus
static_assert(sizeof(struct proc_bsdinfo) == 136, "struct proc_bsdinfo must be 136 bytes");
#else
_Static_assert(sizeof(struct proc_bsdinfo) == 136, "struct proc_bsdinfo must be 136 bytes");
#endif

int proc_pidinfo(int pid, int flavor, uint64_t arg, void* buffer, int buffersize);

// ---------------------------------------------------------------- sysctl (kern.proc.pid)
#define CTL_KERN 1
#define KERN_PROC 14
#define KERN_PROC_PID 1

// Only the fields quillfern reads, under their real names and paths. This is not the Mac's
// layout (there the record is 648 bytes and these fields sit among many others); the real
// declaration comes from the SDK, and nothing may depend on this one's size or offsets
// beyond what sizeof reports on each side.
struct extern_proc {
  union {
    struct timeval __p_starttime;  // process start time
  } p_un;
  pid_t p_pid;
};
#define p_starttime p_un.__p_starttime

struct eproc {
  pid_t e_ppid;  // parent process id
};

struct kinfo_proc {
  struct extern_proc kp_proc;
  struct eproc kp_eproc;
};

// The SDK's second parameter is u_int.
int sysctl(int* name, unsigned int namelen, void* oldp, size_t* oldlenp, void* newp,
           size_t newlen);

// ---------------------------------------------------------------- CommonCrypto
typedef int32_t CCRNGStatus;
enum { kCCSuccess = 0, kCCRNGFailure = -4307 };
CCRNGStatus CCRandomGenerateBytes(void* bytes, size_t count);

#ifdef __cplusplus
}  // extern "C"
#endif
