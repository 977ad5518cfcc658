/*
 * Starts the quillfern program as a child, with its standard input and output on two pipes or on
 * one socket pair and its standard error on a pipe, then talks to it line by line. The test sends
 * through write, request or flood. Replies gather in pending_ via drain_output and leave through
 * read_line, while standard error gathers in error_text_. With through_parent, a paused
 * intermediate process forks the child, so end_parent can orphan it. When QF_TEST_TRANSCRIPT_DIR
 * is set, bytes sent and received are also copied to files named after the test.
 */
#include "support/quillfern_process.h"

#include "support/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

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
  // A deadline already passed gives 0, so poll returns at once instead of taking a negative
  // timeout, which would mean waiting forever.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is available from fd into out; false at end of file.
bool drain(int fd, std::string& out) {
  // The loop ends only when read gives no bytes, so the descriptor must be non-blocking, or it
  // waits for the writer to finish.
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
  // The count is shared by every test in the process, so a test that starts several processes gets
  // ".1", ".2" and so on.
  static int started = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test != nullptr
                         ? std::string(test->test_suite_name()) + "." + test->name()
                         : std::string("outside-tests");
  // Parameterized test names contain '/', which would otherwise make a subdirectory path.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name + "." + std::to_string(++started);
}

int open_transcript(const std::string& path) {
  // O_TRUNC replaces a transcript left by an earlier run under the same name.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

QuillfernProcess::QuillfernProcess(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment,
                                   const std::string& program, const Launch& launch)
    : one_socket_(launch.one_socket) {
  // A child that ends early must not take the test down with it when the test writes on.
  ::signal(SIGPIPE, SIG_IGN);
  int child_in = -1, child_out = -1, err_pipe[2];
  if (launch.one_socket) {
    int ends[2];
    if (!make_socket_pair(ends)) {
      throw std::runtime_error("socketpair failed");
    }
    input_ = ends[0];
    // A duplicate of the same socket end, so input_ and output_ are separate descriptors that the
    // destructor closes once each.
    output_ = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 0);
    // The child uses its one socket end as both standard input and standard output.
    child_in = child_out = ends[1];
  } else {
    int in_pipe[2], out_pipe[2];
    if (!make_pipe(in_pipe) || !make_pipe(out_pipe)) {
      throw std::runtime_error("pipe failed");
    }
    // The test writes into in_pipe and reads from out_pipe; the other ends go to the child.
    input_ = in_pipe[1];
    output_ = out_pipe[0];
    child_in = in_pipe[0];
    child_out = out_pipe[1];
  }
  if (!make_pipe(err_pipe)) throw std::runtime_error("pipe failed");
  error_ = err_pipe[0];
  const int child_err = err_pipe[1];

  // Runs only in a forked child: it moves the child's ends onto 0, 1 and 2, adds `environment` on
  // top of the inherited one, and passes `program` as argv[0]; if execv returns, the exit status
  // is 127.
  const auto exec_child = [&] {
    ::dup2(child_in, 0);
    ::dup2(child_out, 1);
    ::dup2(child_err, 2);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  };
  if (!launch.through_parent) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) exec_child();
  } else {
#ifdef __linux__
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);  // the orphan comes back to this process
#endif
    // Carries the grandchild's pid from the intermediate process back to the test.
    int report[2];
    if (!make_pipe(report)) throw std::runtime_error("pipe failed");
    parent_ = ::fork();
    if (parent_ < 0) throw std::runtime_error("fork failed");
    // The intermediate process forks the real child and then pauses until end_parent kills it.
    if (parent_ == 0) {
      const pid_t child = ::fork();
      if (child == 0) exec_child();
      // Holds none of the pipes, so that only the test and the child keep them open.
      for (const int fd : {input_, output_, error_, child_in, child_out, child_err, report[0]}) {
        ::close(fd);
      }
      (void)!::write(report[1], &child, sizeof child);
      while (true) ::pause();
    }
    ::close(report[1]);
    // A short read, or a pid of zero or below (a failed inner fork writes -1), ends the
    // constructor with an exception.
    if (::read(report[0], &pid_, sizeof pid_) != sizeof pid_ || pid_ <= 0) {
      throw std::runtime_error("fork failed");
    }
    ::close(report[0]);
  }
  ::close(child_in);
  // With one socket, child_in and child_out are the same descriptor and are closed once.
  if (child_out != child_in) ::close(child_out);
  ::close(child_err);
  ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
  ::fcntl(error_, F_SETFL, ::fcntl(error_, F_GETFL) | O_NONBLOCK);

  const char* transcript_dir = std::getenv("QF_TEST_TRANSCRIPT_DIR");
  // An empty value counts as unset.
  if (transcript_dir != nullptr && *transcript_dir != '\0') {
    const std::string base = std::string(transcript_dir) + "/" + transcript_name();
    transcript_in_ = open_transcript(base + ".in");
    transcript_out_ = open_transcript(base + ".out");
  }
}

// Writes all of `bytes`, retrying on EINTR and partial writes and stopping silently on an error; a
// negative file means no transcript.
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
  // Only the newly drained tail of pending_ is transcribed.
  const std::size_t before = pending_.size();
  const bool open = drain(output_, pending_);
  transcribe(transcript_out_, std::string_view(pending_).substr(before));
  return open;
}

QuillfernProcess::~QuillfernProcess() {
  // The parent goes first: once it is killed, the child becomes this process's child and waitpid
  // can reap it.
  if (parent_ > 0) end_parent();
  // A zero limit kills and reaps the child at once if it has not exited yet.
  if (!reaped_) wait_exit(std::chrono::milliseconds(0));
  for (const int fd : {input_, output_, error_, transcript_in_, transcript_out_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool QuillfernProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {  // non-blocking after a flood, or one socket
      pollfd out{input_, POLLOUT, 0};
      ::poll(&out, 1, -1);
      continue;
    }
    if (n <= 0) return false;
    // Only the bytes the descriptor accepted are transcribed.
    transcribe(transcript_in_, bytes.substr(0, static_cast<std::size_t>(n)));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void QuillfernProcess::close_input() {
  // With one socket, output_ is a duplicate, so closing input_ would not end the child's input;
  // shutting down writing sends it end of file while replies stay readable.
  if (one_socket_) {
    ::shutdown(input_, SHUT_WR);
    return;
  }
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

// Writes the line over and over until the pipe stays full for 300 ms, and returns the bytes
// written; the last copy may be partial.
std::size_t QuillfernProcess::flood(std::string_view line) {
  constexpr int kStillFullMs = 300;
  std::string framed(line);
  framed.push_back('\n');
  ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
  std::size_t total = 0;
  std::size_t offset = 0;  // into the line being written
  while (true) {
    const ssize_t n = ::write(input_, framed.data() + offset, framed.size() - offset);
    if (n > 0) {
      transcribe(transcript_in_, std::string_view(framed).substr(offset, static_cast<std::size_t>(n)));
      total += static_cast<std::size_t>(n);
      // offset wraps to the next copy: for a 10-byte framed line, a 4-byte write gives 4, then a
      // 6-byte write gives 0.
      offset = (offset + static_cast<std::size_t>(n)) % framed.size();
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{input_, POLLOUT, 0};
      // poll gives 0 only on timeout, which is taken as the pipe staying full.
      if (::poll(&out, 1, kStillFullMs) == 0) return total;
    } else if (!(n < 0 && errno == EINTR)) {
      return total;
    }
  }
}

void QuillfernProcess::end_parent() {
  if (parent_ <= 0) return;
  ::kill(parent_, SIGKILL);
  ::waitpid(parent_, nullptr, 0);  // by now the child has been adopted
  parent_ = -1;
#ifdef __linux__
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
}

std::optional<std::string> QuillfernProcess::read_line(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    // A line already pending is returned without polling.
    const std::size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    pollfd fds[2] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}};
    // Standard error is polled too, so the child cannot stall on a full error pipe while the test
    // waits for output.
    const int ready = ::poll(fds, 2, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    if (fds[1].revents != 0) drain(error_, error_text_);
    // At end of output, a partial last line stays in pending_, and wait_exit reports it as
    // stdout_rest.
    if (fds[0].revents != 0 && !drain_output() && pending_.find('\n') == std::string::npos) {
      return std::nullopt;  // end of output
    }
  }
}

// nullopt when the write fails or no line arrives within read_line's default limit.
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
    // Checks without blocking every 2 ms until the child exits or the deadline passes.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // Past the deadline the child is killed and reaped; exited and status keep ExitReport's
    // defaults.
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
  // A child ended by a signal gives status -1.
  report.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  report.stdout_rest = pending_;
  report.stderr_text = error_text_;
  return report;
}

std::string make_scratch_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quillfern-test-XXXXXX";
  // mkdtemp replaces the six X's inside the string's buffer, so pattern becomes the path of the
  // directory it created; an unset TMPDIR gives /tmp.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace qf::test
