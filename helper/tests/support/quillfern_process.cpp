#include "support/quillfern_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace qf::test {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is available from fd into out; false at end of file.
bool drain(int fd, std::string& out) {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0;  // EAGAIN: more may come; 0: end of file
  }
}

// The transcript's file name: the running test and a count of the processes it started.
std::string transcript_name() {
  static int started = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr
                         ? std::string(test->test_suite_name()) + "." + test->name()
                         : std::string("outside-tests");
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name + "." + std::to_string(++started);
}

int open_transcript(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

QuillfernProcess::QuillfernProcess(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   const std::string& program) {
  // A child that ends early must not take the test down with it when the test writes on.
  ::signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  input_ = in_pipe[1];
  output_ = out_pipe[0];
  error_ = err_pipe[0];
  ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
  ::fcntl(error_, F_SETFL, ::fcntl(error_, F_GETFL) | O_NONBLOCK);

  const char* transcript_dir = std::getenv("QF_TEST_TRANSCRIPT_DIR");
  if (transcript_dir != nullptr && *transcript_dir != '\0') {
    const std::string base = std::string(transcript_dir) + "/" + transcript_name();
    transcript_in_ = open_transcript(base + ".in");
    transcript_out_ = open_transcript(base + ".out");
  }
}

void QuillfernProcess::transcribe(int file, std::string_view bytes) const {
  while (file >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(file, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything quillfern wrote that is available now, into the pending lines; false at the end
// of its output.
bool QuillfernProcess::drain_output() {
  const std::size_t before = pending_.size();
  const bool open = drain(output_, pending_);
  transcribe(transcript_out_, std::string_view(pending_).substr(before));
  return open;
}

QuillfernProcess::~QuillfernProcess() {
  if (!reaped_) wait_exit(std::chrono::milliseconds(0));
  for (const int fd : {input_, output_, error_, transcript_in_, transcript_out_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool QuillfernProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    transcribe(transcript_in_, bytes.substr(0, static_cast<std::size_t>(n)));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void QuillfernProcess::close_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

std::optional<std::string> QuillfernProcess::read_line(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    const std::size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    pollfd fds[2] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    if (fds[1].revents != 0) drain(error_, error_text_);
    if (fds[0].revents != 0 && !drain_output() && pending_.find('\n') == std::string::npos) {
      return std::nullopt;  // end of output
    }
  }
}

std::optional<std::string> QuillfernProcess::request(std::string_view line) {
  std::string framed(line);
  framed.push_back('\n');
  if (!write(framed)) return std::nullopt;
  return read_line();
}

void QuillfernProcess::send_signal(int signal_number) { ::kill(pid_, signal_number); }

ExitReport QuillfernProcess::wait_exit(std::chrono::milliseconds limit) {
  ExitReport report;
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (true) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      reaped_ = true;
      drain_output();
      drain(error_, error_text_);
      report.stdout_rest = pending_;
      report.stderr_text = error_text_;
      return report;
    }
    ::usleep(2000);
  }
  reaped_ = true;
  drain_output();
  drain(error_, error_text_);
  report.exited = WIFEXITED(status);
  report.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  report.stdout_rest = pending_;
  report.stderr_text = error_text_;
  return report;
}

std::string make_scratch_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quillfern-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace qf::test
