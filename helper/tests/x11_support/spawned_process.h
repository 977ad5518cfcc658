// SpawnedProcess: one program of a private test desktop (the X server, the window manager,
// the buses, a test application), started into the desktop's process group so that ending
// the group ends it and everything it started. Its standard output can be kept as lines for
// the test to wait on; its standard error goes to a file beside the desktop, never to the
// test's own output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qf::test::x11 {

struct SpawnOptions {
  pid_t process_group = 0;   // 0: a group of its own, led by the new process
  bool keep_output = false;  // standard output as lines; otherwise /dev/null
  bool give_input = false;   // a pipe on standard input that write_input feeds
  std::string error_file;    // where standard error goes; empty: /dev/null
  std::vector<int> kept_descriptors;  // passed on under the same numbers (e.g. -displayfd)
  // Changes to the test's environment: a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

class SpawnedProcess {
 public:
  // Starts the program (arguments[0], searched on PATH) with the test's own environment.
  // pid() is -1 when it could not be started.
  SpawnedProcess(const std::vector<std::string>& arguments, const SpawnOptions& options);
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The next line of standard output (without its "\n"), nullopt when none came in time.
  std::optional<std::string> read_line(std::chrono::milliseconds limit);
  // Reads lines until one contains `part`; the lines passed over are kept in skipped().
  std::optional<std::string> wait_for_line(std::string_view part, std::chrono::milliseconds limit);
  // Every line read so far, in order.
  const std::vector<std::string>& lines() const { return lines_; }
  // Lines that are already waiting, read without blocking.
  std::vector<std::string> drain_lines();
  bool write_input(std::string_view bytes);
  void close_input();
  void send_signal(int signal_number);
  // Waits for the exit (SIGKILL after the limit); the wait status, or -1.
  int wait_exit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  bool reaped_ = false;
  std::string pending_;
  std::vector<std::string> lines_;
  bool fill(std::chrono::milliseconds limit);
  std::optional<std::string> take_line();
};

}  // namespace qf::test::x11
