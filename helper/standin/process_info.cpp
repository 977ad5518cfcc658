// proc_pidinfo with PROC_PIDTBSDINFO: the desktop's process table first; a pid it does not
// list is read from the live system (/proc), so that the real parent chain of a test or of
// quillfern itself resolves. Failures answer 0 with errno set, as on a Mac.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "standin/desktop.h"
#include "standin/hooks.h"

using namespace standin;

namespace {

std::optional<uint64_t> boot_time_seconds() {
  std::ifstream in("/proc/stat");
  std::string key;
  uint64_t value = 0;
  while (in >> key) {
    if (key == "btime" && in >> value) return value;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

// pid, parent, start time (µs since the epoch) and name of a live process.
std::optional<Process> live_process(int pid, std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "pid (name) state ppid ..." where the name may hold spaces and parentheses.
  const size_t open = text.find('(');
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  name = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  int64_t ppid = 0;
  fields >> state >> ppid;
  std::string skipped;
  for (int field = 5; field < 22 && fields; ++field) fields >> skipped;  // up to starttime
  uint64_t start_ticks = 0;
  if (!(fields >> start_ticks)) return std::nullopt;
  const std::optional<uint64_t> boot = boot_time_seconds();
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (!boot || ticks_per_second <= 0) return std::nullopt;
  const auto hz = static_cast<uint64_t>(ticks_per_second);
  const uint64_t start_us =
      *boot * 1000000 + (start_ticks / hz) * 1000000 + (start_ticks % hz) * 1000000 / hz;
  return Process{pid, static_cast<int32_t>(ppid), start_us};
}

}  // namespace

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
  std::optional<Process> process;
  std::string name;
  for (const Process& listed : desktop().processes) {
    if (listed.pid == pid) process = listed;
  }
  if (!process && pid >= 0) process = live_process(pid, name);
  if (!process) {
    errno = ESRCH;
    return 0;
  }
  proc_bsdinfo info{};
  info.pbi_pid = static_cast<uint32_t>(process->pid);
  info.pbi_ppid = static_cast<uint32_t>(process->ppid);
  info.pbi_start_tvsec = process->start_us / 1000000;
  info.pbi_start_tvusec = process->start_us % 1000000;
  std::strncpy(info.pbi_comm, name.c_str(), sizeof info.pbi_comm - 1);
  std::memcpy(buffer, &info, sizeof info);
  return static_cast<int>(sizeof info);
}
