/*
 * Starts the shim in order: argument check, connection with retries, then the hello line, with
 * each failure mapped to its exit status and log line.
 */
#include "shim_start.h"

#include "shim_connect.h"
#include "shim_send.h"

namespace perchlet {

std::string hello_line(std::string_view host_id, std::string_view space_id) {
  std::string line = "hello ";
  line.append(host_id);
  line.push_back(' ');
  line.append(space_id);
  return line;
}

ShimStart start_shim(const ShimArguments& arguments, const ShimClock& clock) {
  // Checked before connecting, so missing arguments fail at once without any wait.
  if (!has_required_arguments(arguments)) {
    return {-1, kExitMissingArguments, "[perchlet] missing --socket / --space / --host"};
  }
  const int fd = connect_to_host(arguments.socket_path, clock);
  if (fd < 0) {
    return {-1, kExitHostUnreachable,
            "[perchlet] cannot reach parent socket " + arguments.socket_path};
  }
  ShimSend(fd, hello_line(arguments.host_id, arguments.space_id));
  return {fd, 0, {}};
}

}  // namespace perchlet
