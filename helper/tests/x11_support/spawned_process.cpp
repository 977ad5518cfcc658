/*
 * Starts one program with posix_spawnp and owns its pid and the parent's pipe ends. The
 * constructor sets up descriptors 0–2 and kept descriptors, a process group, default signals and
 * an environment built from environ with options.environment applied. fill appends output chunks
 * to pending_, take_line cuts lines from it and records them in lines_, and read_line,
 * wait_for_line and drain_lines build on the two. wait_exit reaps once and sets reaped_, after
 * which signals and waits do nothing.
 */
#include "x11_support/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace qf::test::x11 {

using Clock = std::chrono::steady_clock;

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& arguments,
                               const SpawnOptions& options) {
  int output_pipe[2] = {-1, -1};
  int input_pipe[2] = {-1, -1};
  // Pipes are made only when asked for; if making one fails the constructor returns with pid_
  // still -1.
  if (options.keep_output && pipe2(output_pipe, O_CLOEXEC) != 0) return;
  if (options.give_input && pipe2(input_pipe, O_CLOEXEC) != 0) return;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.give_input) {
    posix_spawn_file_actions_adddup2(&actions, input_pipe[0], 0);
  } else {
    // Without input the child reads /dev/null, never the test's own standard input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (options.keep_output) {
    posix_spawn_file_actions_adddup2(&actions, output_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  const std::string error_path = options.error_file.empty() ? "/dev/null" : options.error_file;
  // O_APPEND lets several programs of one name share a file without overwriting each other.
  posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  // dup2 onto itself clears close-on-exec, so a descriptor passes under its own number.
  for (int descriptor : options.kept_descriptors) {
    posix_spawn_file_actions_adddup2(&actions, descriptor, descriptor);
  }

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // With POSIX_SPAWN_SETPGROUP, a process_group of 0 makes the child lead a new group of its own.
  posix_spawnattr_setpgroup(&attributes, options.process_group);
  // The test may block or ignore signals; the desktop's programs start with the defaults.
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Every signal starts at its default action, undoing e.g. the SIGPIPE ignore that
  // PrivateDesktop::start sets in this process.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment_text;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool changed = false;
    for (const auto& change : options.environment) changed = changed || change.first == name;
    if (!changed) environment_text.push_back(text);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) environment_text.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  // envp points into environment_text, which must stay alive until posix_spawnp returns.
  for (std::string& entry : environment_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // pid_ stays -1 when the spawn fails.
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  if (options.keep_output) {
    // The child's ends close in the parent so that reads see end of file once the child exits.
    close(output_pipe[1]);
    output_ = output_pipe[0];
  }
  if (options.give_input) {
    close(input_pipe[0]);
    input_ = input_pipe[1];
  }
}

SpawnedProcess::~SpawnedProcess() {
  // A zero limit means a program still running is sent SIGKILL and reaped at once.
  if (pid_ > 0 && !reaped_) wait_exit(std::chrono::milliseconds(0));
  if (output_ >= 0) close(output_);
  if (input_ >= 0) close(input_);
}

bool SpawnedProcess::running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  // WNOHANG returns at once; only a reaped child changes state.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    return false;
  }
  return true;
}

bool SpawnedProcess::fill(std::chrono::milliseconds limit) {
  if (output_ < 0) return false;
  pollfd entry{output_, POLLIN, 0};
  // A zero limit makes poll return immediately.
  int ready = poll(&entry, 1, static_cast<int>(limit.count()));
  if (ready <= 0) return false;
  char buffer[4096];
  ssize_t count = read(output_, buffer, sizeof buffer);
  // End of file or an error closes the pipe; read_line then returns nullopt once pending_ holds no
  // complete line.
  if (count <= 0) {
    close(output_);
    output_ = -1;
    return false;
  }
  pending_.append(buffer, static_cast<std::size_t>(count));
  return true;
}

std::optional<std::string> SpawnedProcess::take_line() {
  std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  lines_.push_back(line);
  return line;
}

std::optional<std::string> SpawnedProcess::read_line(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Lines already buffered are returned before the pipe is touched.
    if (auto line = take_line()) return line;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A remaining time of exactly zero still allows one nonblocking fill.
    if (left.count() < 0 || output_ < 0) return std::nullopt;
    fill(left);
  }
}

std::optional<std::string> SpawnedProcess::wait_for_line(std::string_view part,
                                                         std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Time past the deadline is clamped to zero, so each pass can still take a buffered line.
    std::optional<std::string> line = read_line(left.count() > 0 ? left : std::chrono::milliseconds(0));
    if (!line) return std::nullopt;
    if (line->find(part) != std::string::npos) return line;
  }
}

std::vector<std::string> SpawnedProcess::drain_lines() {
  std::vector<std::string> fresh;
  // Keeps reading while data is ready without waiting, then splits everything buffered into lines.
  while (fill(std::chrono::milliseconds(0))) {
  }
  while (auto line = take_line()) fresh.push_back(*line);
  return fresh;
}

bool SpawnedProcess::write_input(std::string_view bytes) {
  while (!bytes.empty() && input_ >= 0) {
    ssize_t count = write(input_, bytes.data(), bytes.size());
    // Interrupted writes are retried, and partial writes loop until every byte is out.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return bytes.empty();
}

void SpawnedProcess::close_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void SpawnedProcess::send_signal(int signal_number) {
  // Skipped once reaped, since the pid may then belong to another process.
  if (pid_ > 0 && !reaped_) kill(pid_, signal_number);
}

int SpawnedProcess::wait_exit(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || reaped_) return -1;
  const auto deadline = Clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    // ECHILD means the process is not a child we can wait for; status stays 0 then.
    if (done == pid_ || (done < 0 && errno == ECHILD)) break;
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // After SIGKILL, a blocking wait collects the child.
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  reaped_ = true;
  return status;
}

}  // namespace qf::test::x11
