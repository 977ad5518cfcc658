// One read from the host's socket, as the read handler of either shell does it when the
// socket is readable: at most 512 bytes, handed to the receive buffer. The end of the stream
// and a read error other than an interruption or a would-block end the shim.
#pragma once

#include "shim_receive_buffer.h"

namespace perchlet {

inline constexpr std::size_t kReadChunkBytes = 512;

HostInput read_host_input(int fd, ShimReceiveBuffer& buffer);

}  // namespace perchlet
