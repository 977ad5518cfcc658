// The command line of quillfern: "--host-pid" followed by a decimal pid of 2 or more,
// optionally with "--log-file" and a path, in either order; or "--version" alone. Anything
// else is refused (the process then ends silently).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct CommandLine {
  bool version = false;               // "--version": print the version and end
  uint32_t host_pid = 0;              // otherwise always 2 or more
  std::optional<std::string> log_file;  // "--log-file": where the diagnostic log goes
  bool operator==(const CommandLine&) const = default;
};

// The arguments after the program name. nullopt for anything but "--version" alone, or
// "--host-pid" with a value that is valid UTF-8, an optional single "+" and ASCII digits
// (leading zeros allowed) naming a number from 2 to 4294967295, plus at most one
// "--log-file" with a non-empty path. No option may be given twice.
std::optional<CommandLine> parse_command_line(const std::vector<std::string_view>& arguments);

}  // namespace qf
