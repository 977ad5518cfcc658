// QuillfernProcess: the real quillfern binary started as a child with pipes on its standard
// input, output and error, as a host starts it. Tests write bytes, read response lines with a
// time limit, and collect the exit status and everything written to standard error. Two other
// ways to start it: one socket for both input and output, and through a parent of its own
// that the test can end (Linux: the test process then adopts the orphan, to collect its exit).
//
// When QF_TEST_TRANSCRIPT_DIR names a folder (the protocol schema test sets it), every byte
// written to and read from the child is also kept there, in NAME.in and NAME.out per process,
// so the request and response lines of these tests can be checked against the schemas.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf::test {

struct ExitReport {
  bool exited = false;  // false: still running when the time limit passed (then killed)
  int status = -1;      // exit status when exited normally
  std::string stdout_rest;
  std::string stderr_text;
};

struct Launch {
  bool one_socket = false;      // standard input and output are the same socket
  bool through_parent = false;  // started by a parent of its own, which end_parent ends
};

class QuillfernProcess {
 public:
  // Starts QF_BINARY (or another program, for comparisons) with these arguments (the program
  // name is added) and extra environment.
  explicit QuillfernProcess(const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment = {},
                            const std::string& program = QF_BINARY, const Launch& launch = {});
  ~QuillfernProcess();
  QuillfernProcess(const QuillfernProcess&) = delete;
  QuillfernProcess& operator=(const QuillfernProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Writes all bytes to the child's standard input; false when the pipe is closed.
  bool write(std::string_view bytes);
  void close_input();
  // The next response line without its "\n"; nullopt when none arrives in time.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Sends a line and reads its response.
  std::optional<std::string> request(std::string_view line);
  void send_signal(int signal_number);
  // Writes the line again and again, never reading, until the child's input has stayed full
  // for a while: the child has stopped reading because its own output is full. Returns the
  // bytes written.
  std::size_t flood(std::string_view line);
  // Through a parent: kills that parent, so that the child is orphaned and re-parented.
  void end_parent();
  // Waits for the exit; kills the child when it has not ended in time. Through a parent, only
  // once that parent has ended.
  ExitReport wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  pid_t pid_ = -1;
  pid_t parent_ = -1;  // the parent of its own, while it lives
  bool one_socket_ = false;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  // Keeps the bytes of a transcript file; does nothing when no transcript is kept.
  void transcribe(int file, std::string_view bytes) const;
  bool drain_output();

  std::string pending_;
  std::string error_text_;
  int transcript_in_ = -1;
  int transcript_out_ = -1;
  bool reaped_ = false;
};

// A fresh, empty scratch directory under the system's temporary directory.
std::string make_scratch_dir();

}  // namespace qf::test
