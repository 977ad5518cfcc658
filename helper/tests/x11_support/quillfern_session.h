// QuillfernSession: the X11 quillfern started on a private desktop, spoken to as a host speaks
// to it: one JSON request per line, one response line read back with a time limit. Its host
// (--host-pid) is an idle process beside the test applications, not this test program: the
// applications are this program's children, and a host's descendants are never targets.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "x11_support/private_desktop.h"

namespace qf::test::x11 {

class QuillfernSession {
 public:
  // Starts quillfern on the desktop, its environment changed as given, with further
  // command-line arguments (--log-file...) after the host's.
  explicit QuillfernSession(
      PrivateDesktop& desktop,
      const std::vector<std::pair<std::string, std::optional<std::string>>>& environment = {},
      const std::vector<std::string>& arguments = {});

  pid_t pid() const { return process_->pid(); }
  pid_t host_pid() const { return host_->pid(); }
  // Sends the request (an "id" is added) and reads its response; null when none came in time.
  nlohmann::json request(nlohmann::json request,
                         std::chrono::milliseconds limit = std::chrono::seconds(20));
  // hello, then open; the open's response.
  nlohmann::json greet_and_open();
  // The response's error code, or "" for a success.
  static std::string code_of(const nlohmann::json& response);
  // Closes standard input and waits for the exit; the wait status.
  int finish(std::chrono::milliseconds limit = std::chrono::seconds(10));
  SpawnedProcess& process() { return *process_; }

 private:
  std::unique_ptr<SpawnedProcess> host_;
  std::unique_ptr<SpawnedProcess> process_;
  uint64_t next_id_ = 1;
};

}  // namespace qf::test::x11
