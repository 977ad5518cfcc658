// Stand-in declarations of libproc's proc_pidinfo and CommonCrypto's random bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>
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

// ---------------------------------------------------------------- CommonCrypto
typedef int32_t CCRNGStatus;
enum { kCCSuccess = 0, kCCRNGFailure = -4307 };
CCRNGStatus CCRandomGenerateBytes(void* bytes, size_t count);

#ifdef __cplusplus
}  // extern "C"
#endif
