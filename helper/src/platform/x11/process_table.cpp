// The process table on Linux, from /proc: a process's parent (field 4 of /proc/PID/stat) and
// its start time, which the kernel gives in clock ticks since boot (field 22) and which is
// turned into microseconds since the epoch with the boot time of /proc/stat, so that a pid
// reused by a later process never matches.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/process_info.h"

namespace qf {
namespace {

std::optional<uint64_t> boot_time_seconds() {
  std::ifstream stat("/proc/stat");
  std::string line;
  while (std::getline(stat, line)) {
    if (line.rfind("btime ", 0) == 0) return std::stoull(line.substr(6));
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProcessInfo> read_process_info(int32_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and parentheses: the fields start after the last ')'.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string skipped;
  char state = 0;
  long long parent = 0;
  fields >> state >> parent;
  for (int field = 5; field < 22 && fields; ++field) fields >> skipped;
  unsigned long long start_ticks = 0;
  fields >> start_ticks;
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  const std::optional<uint64_t> boot = boot_time_seconds();
  if (!fields || ticks_per_second <= 0 || !boot) return std::nullopt;
  ProcessInfo info;
  info.pid = pid;
  info.ppid = static_cast<int32_t>(parent);
  info.start_us = *boot * 1000000ULL + start_ticks * 1000000ULL / static_cast<uint64_t>(ticks_per_second);
  return info;
}

}  // namespace qf
