// Pipes and socket pairs for tests, made with the calls a Mac has too (it has no pipe2 and
// no SOCK_CLOEXEC): both ends close on exec, and with `nonblocking` neither end blocks.
#pragma once

namespace qf::test {

// false when the system refused; `ends` is then untouched.
bool make_pipe(int ends[2], bool nonblocking = false);
bool make_socket_pair(int ends[2], bool nonblocking = false);

}  // namespace qf::test
