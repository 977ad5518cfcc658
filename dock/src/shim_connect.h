// Connecting to the host's Unix-domain socket: at most 50 attempts, 100 ms apart. The
// address is built the same way on every platform: a zeroed sockaddr_un holding only the
// family and the path, passed with a length of 106 bytes, so a path of at most 103 bytes
// (plus its terminator) is accepted and anything longer fails every attempt.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string_view>

#include "shim_clock.h"

namespace perchlet {

inline constexpr int kConnectAttempts = 50;
inline constexpr unsigned kConnectRetryMicroseconds = 100000;
inline constexpr std::size_t kMaxSocketPathBytes = 103;
inline constexpr socklen_t kSocketAddressLength = 106;

static_assert(sizeof(sockaddr_un) >= kSocketAddressLength,
              "the address length must stay within sockaddr_un");

// The address for `path`, or nothing when the path is longer than kMaxSocketPathBytes.
std::optional<sockaddr_un> make_host_address(std::string_view path);

// One connected stream socket to `path`, or -1 after kConnectAttempts failures, each
// followed by a wait of kConnectRetryMicroseconds on `clock`.
int connect_to_host(std::string_view path, const ShimClock& clock);

}  // namespace perchlet
