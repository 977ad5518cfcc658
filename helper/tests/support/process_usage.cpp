/*
 * Reads /proc/<pid>/status for the voluntary context switch count and /proc/<pid>/stat for user
 * plus system time, giving nullopt when either cannot be read. A file that fails to open yields no
 * lines or an empty string, and both of those lead to nullopt.
 */
#include "support/process_usage.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace qf::test {

std::optional<ProcessUsage> process_usage(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  ProcessUsage usage;
  bool switches_found = false;
  std::ifstream status(dir + "/status");
  for (std::string line; std::getline(status, line);) {
    const std::string key = "voluntary_ctxt_switches:";
    if (line.rfind(key, 0) == 0) {
      usage.voluntary_switches = std::stoull(line.substr(key.size()));
      switches_found = true;
    }
  }
  // "pid (name) state ppid ..." where the name may hold spaces and parentheses; utime and
  // stime are the 14th and 15th fields.
  std::ifstream stat_file(dir + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(stat_file)),
                         std::istreambuf_iterator<char>());
  // The last ')' is used, so parentheses inside the name do not cut the fields short.
  const std::size_t name_end = stat.rfind(')');
  if (!switches_found || name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string skipped;
  // After ')' come fields 3 to 13; these eleven reads skip them, so the next two are fields 14 and
  // 15.
  for (int field = 3; field <= 13 && fields; ++field) fields >> skipped;
  uint64_t user = 0;
  uint64_t system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  usage.cpu_ticks = user + system;
  return usage;
}

}  // namespace qf::test
