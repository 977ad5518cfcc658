// The start of the shim, shared by both shells: check the arguments, connect to the host,
// say hello. A failed start carries its exit status and the one message the shell logs
// (the macOS shell through the system log, the stand-in on its standard error).
#pragma once

#include <string>
#include <string_view>

#include "shim_arguments.h"
#include "shim_clock.h"

namespace perchlet {

inline constexpr int kExitMissingArguments = 2;
inline constexpr int kExitHostUnreachable = 3;

struct ShimStart {
  int fd = -1;              // the connected socket, hello already sent; -1 on failure
  int exit_status = 0;      // kExitMissingArguments or kExitHostUnreachable on failure
  std::string log_message;  // what to log on failure
};

ShimStart start_shim(const ShimArguments& arguments, const ShimClock& clock);

// "hello <host id> <space id>", the first line the host hears.
std::string hello_line(std::string_view host_id, std::string_view space_id);

}  // namespace perchlet
