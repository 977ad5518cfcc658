// The command line of the shim: --socket, --space, --host and --parent-pid. Each value is the
// argument right after the first occurrence of its flag; a flag that is missing or last gives
// no value (an empty string, or 0 for the pid).
#pragma once

#include <string>
#include <string_view>

namespace perchlet {

struct ShimArguments {
  std::string socket_path;
  std::string space_id;
  std::string host_id;
  int parent_pid = 0;
};

// argv[0] is the program and never a flag.
ShimArguments read_shim_arguments(int argc, const char* const* argv);

// True when the socket path, the space id and the host id are all present and non-empty.
bool has_required_arguments(const ShimArguments& arguments);

// The leading decimal integer of `text` in the manner of the platform's string-to-int
// conversion: leading white space skipped, an optional sign, then digits; no digits give 0
// and values beyond the int range saturate.
int leading_decimal_int(std::string_view text);

}  // namespace perchlet
