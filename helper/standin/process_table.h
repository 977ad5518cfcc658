// The process table behind proc_pidinfo and sysctl: the desktop's own entries first; a pid it
// does not list is read from the live system (/proc), so that the real parent chain of a test
// or of quillfern itself resolves. Not for product code or tests (they use desktop.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "standin/desktop.h"

namespace standin {

struct ProcessEntry {
  Process process;
  std::string name;  // the command name of a live process; empty for a desktop entry
};

// nullopt for a negative pid and for one that names no process.
std::optional<ProcessEntry> look_up_process(int32_t pid);

}  // namespace standin
