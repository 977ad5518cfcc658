/*
 * Starts a child process with posix_spawn and keeps the read ends of two pipes wired to its
 * standard output and standard error, each wrapped in a LineReader. wait_exit polls for the
 * child's end and clears pid_ once it is reaped. The destructor kills and reaps any pid still
 * recorded, then closes both read ends. A failed spawn still leaves both readers in place.
 */
#include "support/shim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace perchlet::testing {
namespace {

// A pipe whose read end stays with the test and whose write end goes to the child.
bool make_output_pipe(int ends[2]) {
  if (pipe(ends) != 0) return false;
  // Close-on-exec keeps both ends out of the child. The dup2 actions give it fresh copies on
  // descriptors 1 and 2, which dup2 leaves inheritable.
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

}  // namespace

ShimProcess::ShimProcess(const std::string& binary, const std::vector<std::string>& arguments) {
  int out_pipe[2];
  int err_pipe[2];
  if (!make_output_pipe(out_pipe)) return;
  if (!make_output_pipe(err_pipe)) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return;
  }
  // argv points into `storage`, so storage must stay alive and unchanged until posix_spawn
  // returns.
  std::vector<std::string> storage{binary};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    pid_ = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends so the readers see end of file once the child, the only
  // remaining writer, exits.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  out_ = std::make_unique<LineReader>(out_fd_);
  err_ = std::make_unique<LineReader>(err_fd_);
}

ShimProcess::~ShimProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool ShimProcess::send_signal(int signal_number) const {
  return pid_ > 0 && kill(pid_, signal_number) == 0;
}

std::optional<int> ShimProcess::wait_exit(std::chrono::milliseconds patience) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      // Cleared so the destructor never signals a reaped pid that may since have been reused.
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // For example, a child killed by SIGKILL (9) reports 137.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace perchlet::testing
