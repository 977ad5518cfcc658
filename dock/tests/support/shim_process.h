// A perchlet process started by a test, with its standard output and standard error read
// through pipes. The destructor kills and reaps a process the test left running, so a
// failing test leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/host_socket.h"

namespace perchlet::testing {

class ShimProcess {
 public:
  ShimProcess(const std::string& binary, const std::vector<std::string>& arguments);
  ~ShimProcess();
  ShimProcess(const ShimProcess&) = delete;
  ShimProcess& operator=(const ShimProcess&) = delete;

  bool started() const { return pid_ > 0; }
  bool send_signal(int signal_number) const;
  LineReader& out() { return *out_; }
  LineReader& err() { return *err_; }
  // The exit status, 128 + the signal for a killed process, or nothing when it did not end
  // in time.
  std::optional<int> wait_exit(std::chrono::milliseconds patience = kPatience);

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::unique_ptr<LineReader> out_;
  std::unique_ptr<LineReader> err_;
};

}  // namespace perchlet::testing
