/*
 * Answers process lookups for proc_pidinfo and sysctl, trying the desktop's listed processes
 * before the live system. A listed pid comes back with an empty name. Any other pid is read from
 * /proc/<pid>/stat, and its start time is turned from clock ticks after boot into microseconds
 * since the epoch, using btime from /proc/stat.
 */
#include "standin/process_table.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace standin {
namespace {

std::optional<uint64_t> boot_time_seconds() {
  std::ifstream in("/proc/stat");
  std::string key;
  uint64_t value = 0;
  while (in >> key) {
    // btime is the boot time in whole seconds since the epoch; each non-matching line is skipped,
    // so only a line's first token is compared.
    if (key == "btime" && in >> value) return value;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

// pid, parent, start time (µs since the epoch) and name of a live process.
std::optional<ProcessEntry> live_process(int32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "pid (name) state ppid ..." where the name may hold spaces and parentheses.
  const size_t open = text.find('(');
  // rfind, not find, because the name itself may contain ')'; a missing or unreadable file leaves
  // text empty and fails the check below.
  const size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  std::string name = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  int64_t ppid = 0;
  fields >> state >> ppid;
  std::string skipped;
  // After ')' come state (field 3) and ppid (field 4); fields 5 to 21 are skipped, so the next
  // read is field 22, starttime in ticks.
  for (int field = 5; field < 22 && fields; ++field) fields >> skipped;  // up to starttime
  uint64_t start_ticks = 0;
  if (!(fields >> start_ticks)) return std::nullopt;
  const std::optional<uint64_t> boot = boot_time_seconds();
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (!boot || ticks_per_second <= 0) return std::nullopt;
  const auto hz = static_cast<uint64_t>(ticks_per_second);
  // Splitting into whole seconds and remainder keeps precision: hz 100 and 12345 ticks give 123 s
  // plus 45 * 1000000 / 100 = 450000 µs after boot.
  const uint64_t start_us =
      *boot * 1000000 + (start_ticks / hz) * 1000000 + (start_ticks % hz) * 1000000 / hz;
  return ProcessEntry{Process{pid, static_cast<int32_t>(ppid), start_us}, std::move(name)};
}

}  // namespace

std::optional<ProcessEntry> look_up_process(int32_t pid) {
  if (pid < 0) return std::nullopt;
  for (const Process& listed : desktop().processes) {
    // A desktop entry shadows any live process with the same pid.
    if (listed.pid == pid) return ProcessEntry{listed, {}};
  }
  return live_process(pid);
}

}  // namespace standin
