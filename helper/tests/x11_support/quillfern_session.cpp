/*
 * Drives quillfern on a private desktop as its host would: the constructor launches an idle sleep
 * process as the host, then quillfern with that host's pid, a stdin pipe and kept output. request
 * stamps each JSON object with an id, writes it as one line and reads one line back. host_ is
 * declared before process_, so it exists when command_line reads its pid.
 */
#include "x11_support/quillfern_session.h"

namespace qf::test::x11 {

namespace {

std::vector<std::string> command_line(pid_t host, const std::vector<std::string>& arguments) {
  // Desktop arguments come after "--host-pid N", in the order given.
  std::vector<std::string> line{QF_X11_QUILLFERN, "--host-pid", std::to_string(host)};
  line.insert(line.end(), arguments.begin(), arguments.end());
  return line;
}

}  // namespace

QuillfernSession::QuillfernSession(
    PrivateDesktop& desktop,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment,
    const std::vector<std::string>& arguments)
    : host_(desktop.launch({"sleep", "1000000"}, false)),
      process_(desktop.launch(command_line(host_->pid(), arguments), true, true, environment)) {}

nlohmann::json QuillfernSession::request(nlohmann::json request, std::chrono::milliseconds limit) {
  // Ids start at 1 and grow with each call, even when no response comes.
  request["id"] = next_id_++;
  if (!process_->write_input(request.dump() + "\n")) return nullptr;
  // The next output line is taken as the response; nothing matches it against the id.
  std::optional<std::string> line = process_->read_line(limit);
  if (!line) return nullptr;
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  return nlohmann::json::parse(*line, nullptr, false);
}

nlohmann::json QuillfernSession::greet_and_open() {
  // hello's response is not checked.
  request({{"op", "hello"}, {"protocol", 1}});
  return request({{"op", "open"}});
}

std::string QuillfernSession::code_of(const nlohmann::json& response) {
  // Anything not an object, including the null of a timed-out request, gives "".
  if (!response.is_object() || response.value("ok", false)) return "";
  return response["error"].value("code", "?");
}

int QuillfernSession::finish(std::chrono::milliseconds limit) {
  // Closing standard input gives quillfern end of file; wait_exit sends SIGKILL if the limit
  // passes.
  process_->close_input();
  return process_->wait_exit(limit);
}

}  // namespace qf::test::x11
