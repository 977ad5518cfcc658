// The real quillfern process as a host starts it: command-line refusals, signals, the parent
// watch, the end of input, frames split over writes, sleeping while idle or while the host does
// not read. Standard error stays empty throughout.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process_usage.h"
#include "support/quillfern_process.h"

namespace qf {
namespace {

using test::ExitReport;
using test::Launch;
using test::QuillfernProcess;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kHello = R"({"op":"hello","id":1,"protocol":1})";

void expect_clean_exit(const ExitReport& report) {
  EXPECT_TRUE(report.exited);
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.stderr_text, "");
}

TEST(Process, RefusedCommandLinesEndSilentlyEvenWithInputWaiting) {
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--host-pid"},
      {"--host-pid", "1"},
      {"--host-pid", "0"},
      {"--host-pid", "-5"},
      {"--host-pid", "4294967296"},
      {"--host-pid", "12ab"},
      {"--host-pid", ""},
      {"-host-pid", "4242"},
      {"--host-pid=4242"},
      {"--host-pid", "4242", "extra"},
      {"--host-pid", "4242", "--log-file"},
      {"--host-pid", "4242", "--log-file", ""},
      {"--log-file", "/tmp/quillfern-never.log"},
      {"--version", "--host-pid", "4242"},
  };
  for (const auto& arguments : refused) {
    QuillfernProcess process(arguments);
    process.write(std::string(kHello) + "\n");
    const ExitReport report = process.wait_exit();
    expect_clean_exit(report);
    EXPECT_EQ(report.stdout_rest, "") << arguments.size() << " arguments";
  }
}

TEST(Process, AcceptedPidsAnswerAndEndAtEndOfInput) {
  for (const char* pid : {"4242", "+4242", "0004242", "4294967295"}) {
    QuillfernProcess process({"--host-pid", pid});
    const auto response = process.request(kHello);
    ASSERT_TRUE(response) << pid;
    EXPECT_EQ(response->rfind(R"({"id":1,"ok":true,)", 0), 0u) << *response;
    process.close_input();
    expect_clean_exit(process.wait_exit());
  }
}

// "At once" leaves room for a loaded machine and the sanitizers; the idle test below is what
// shows that nothing polls.
constexpr auto kAtOnce = 1s;

// Waits the time a process is given to sleep and returns how it used it: the voluntary
// switches and processor ticks it took meanwhile.
std::optional<test::ProcessUsage> usage_over(pid_t pid, std::chrono::milliseconds period) {
  const auto before = test::process_usage(pid);
  std::this_thread::sleep_for(period);
  const auto after = test::process_usage(pid);
  if (!before || !after) return std::nullopt;
  return test::ProcessUsage{after->voluntary_switches - before->voluntary_switches,
                            after->cpu_ticks - before->cpu_ticks};
}

TEST(Process, AStopSignalWhileIdleEndsItAtOnce) {
  for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
    QuillfernProcess process({"--host-pid", "4242"});
    ASSERT_TRUE(process.request(kHello));
    const auto start = Clock::now();
    process.send_signal(signal_number);
    const ExitReport report = process.wait_exit(10s);
    EXPECT_LT(Clock::now() - start, kAtOnce) << signal_number;
    expect_clean_exit(report);
    EXPECT_EQ(report.stdout_rest, "");
  }
}

TEST(Process, IdleItDoesNotWakeAtAll) {
  QuillfernProcess process({"--host-pid", "4242"});
  ASSERT_TRUE(process.request(kHello));
  std::this_thread::sleep_for(100ms);  // settled into its wait
  const auto idle = usage_over(process.pid(), 3s);
  if (!idle) GTEST_SKIP() << "no /proc to read the process's switches from";
  EXPECT_LE(idle->voluntary_switches, 2u);
  ASSERT_TRUE(process.request(R"({"op":"cancel","id":2})"));  // and still answers
  process.close_input();
  expect_clean_exit(process.wait_exit());
}

TEST(Process, TheParentsEndWhileIdleEndsItAtOnce) {
#ifndef __linux__
  GTEST_SKIP() << "collecting an orphan's exit needs a Linux subreaper";
#endif
  QuillfernProcess process({"--host-pid", "4242"}, {}, QF_BINARY, Launch{.through_parent = true});
  ASSERT_TRUE(process.request(kHello));
  const auto start = Clock::now();
  process.end_parent();
  const ExitReport report = process.wait_exit(10s);
  EXPECT_LT(Clock::now() - start, kAtOnce);
  expect_clean_exit(report);
  EXPECT_EQ(report.stdout_rest, "");
}

// A host that sends and never reads fills quillfern's output, and then its input. quillfern
// waits for room asleep (with one socket for both directions too, where input is waiting all
// the while), and a stop signal or the parent's end still ends it at once.
TEST(Process, AHostThatStopsReadingCannotHoldItUp) {
#ifndef __linux__
  GTEST_SKIP() << "reads /proc and collects an orphan's exit through a Linux subreaper";
#endif
  struct Case {
    const char* name;
    bool one_socket;
    bool parent_ends;  // else SIGTERM
  };
  const Case cases[] = {
      {"pipes, SIGTERM", false, false},
      {"pipes, parent ends", false, true},
      {"one socket, SIGTERM", true, false},
      {"one socket, parent ends", true, true},
  };
  for (const Case& c : cases) {
    QuillfernProcess process({"--host-pid", "4242"}, {}, QF_BINARY,
                             Launch{.one_socket = c.one_socket, .through_parent = c.parent_ends});
    // More than quillfern reads at once: it has stopped reading, its output being full.
    EXPECT_GT(process.flood(R"({"op":"cancel","id":2})"), 8192u) << c.name;
    const auto blocked = usage_over(process.pid(), 1s);
    ASSERT_TRUE(blocked) << c.name;
    EXPECT_LE(blocked->voluntary_switches, 2u) << c.name;
    EXPECT_LE(blocked->cpu_ticks, 5u) << c.name;

    const auto start = Clock::now();
    if (c.parent_ends) {
      process.end_parent();
    } else {
      process.send_signal(SIGTERM);
    }
    const ExitReport report = process.wait_exit(10s);
    EXPECT_LT(Clock::now() - start, kAtOnce) << c.name;
    expect_clean_exit(report);
  }
}

// A long text takes seconds to type; a stop signal or the parent's end stops it between two
// runs, posts nothing more and ends the process unanswered, through the normal way out.
TEST(Process, AStopWhileTypingEndsItBetweenTwoRuns) {
  struct Case {
    const char* name;
    bool parent_ends;  // else SIGTERM
  };
  for (const Case& c : {Case{"SIGTERM", false}, Case{"parent ends", true}}) {
    SCOPED_TRACE(c.name);
#ifndef __linux__
    if (c.parent_ends) continue;  // collecting an orphan's exit needs a Linux subreaper
#endif
    const std::string events_path = test::make_scratch_dir() + "/events.jsonl";
    QuillfernProcess process({"--host-pid", "500"}, {{"QUILLFERN_STANDIN_EVENTS", events_path}},
                             QF_BINARY, Launch{.through_parent = c.parent_ends});
    ASSERT_TRUE(process.request(kHello));
    ASSERT_EQ(process.request(R"({"op":"open","id":2})"), R"({"id":2,"ok":true,"result":{}})");
    const auto snapshot = process.request(R"({"op":"a11y_snapshot","id":3})");
    ASSERT_TRUE(snapshot);
    const std::string key = R"("tree_token":")";
    const std::size_t at = snapshot->find(key);
    ASSERT_NE(at, std::string::npos) << *snapshot;
    const std::string token = snapshot->substr(at + key.size(), 5 + 16 + 1 + 16);

    // 4096 characters: 512 runs, about 12 s of key events.
    process.write(R"({"op":"a11y_type","id":4,"tree_token":")" + token + R"(","text":")" +
                  std::string(4096, 'x') + R"("})" "\n");
    std::this_thread::sleep_for(300ms);
    const auto stopped = std::chrono::steady_clock::now();
    if (c.parent_ends) {
      process.end_parent();
    } else {
      process.send_signal(SIGTERM);
    }
    const ExitReport report = process.wait_exit(10s);
    expect_clean_exit(report);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
    EXPECT_EQ(report.stdout_rest, "");

    std::ifstream log(events_path);
    std::size_t posted = 0;
    for (std::string line; std::getline(log, line);) ++posted;
    EXPECT_GT(posted, 0u);
    EXPECT_LT(posted, 200u);  // of 1024
    EXPECT_EQ(posted % 2, 0u) << "a run's key up follows its key down";
  }
}

TEST(Process, EndOfInputInTheMiddleOfALineAnswersOnlyTheCompleteOnes) {
  QuillfernProcess process({"--host-pid", "4242"});
  process.write(std::string(kHello) + "\n" + R"({"op":"cancel","id":2})" "\n" R"({"op":"can)");
  process.close_input();
  const ExitReport report = process.wait_exit();
  expect_clean_exit(report);
  const std::string& out = report.stdout_rest;
  EXPECT_NE(out.find(R"("id":1,"ok":true)"), std::string::npos);
  EXPECT_NE(out.find(R"({"id":2,"ok":true,"result":{"cancelled":false}})" "\n"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST(Process, ARequestSplitOverTwoWritesIsAnsweredOnceAfterTheSecond) {
  QuillfernProcess process({"--host-pid", "4242"});
  process.write(R"({"op":"hello",)");
  EXPECT_FALSE(process.read_line(100ms));
  process.write(R"("id":1,"protocol":1})" "\n");
  ASSERT_TRUE(process.read_line());
  EXPECT_FALSE(process.read_line(100ms));
  process.close_input();
  expect_clean_exit(process.wait_exit());
}

TEST(Process, AnOverlongLineInManyWritesGetsOneErrorAndTheNextLineIsServed) {
  QuillfernProcess process({"--host-pid", "4242"});
  const std::string piece(10000, 'x');
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(process.write(piece));
  process.write("\n");
  process.write(std::string(kHello) + "\n");
  EXPECT_EQ(process.read_line(), R"({"id":null,"ok":false,"error":{"code":"frame_too_large"}})");
  const auto hello = process.read_line();
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->rfind(R"({"id":1,"ok":true,)", 0), 0u);
  process.close_input();
  const ExitReport report = process.wait_exit();
  expect_clean_exit(report);
  EXPECT_EQ(report.stdout_rest, "");
}

TEST(Process, CloseIsAnsweredAndEndsTheProcess) {
  QuillfernProcess process({"--host-pid", "4242"});
  ASSERT_TRUE(process.request(kHello));
  EXPECT_EQ(process.request(R"({"op":"close","id":2})"), R"({"id":2,"ok":true,"result":{}})");
  expect_clean_exit(process.wait_exit());
}

TEST(Process, AClosedStandardInputIsAnImmediateEndOfInput) {
  QuillfernProcess process({"--host-pid", "4242"});
  process.close_input();
  const ExitReport report = process.wait_exit();
  expect_clean_exit(report);
  EXPECT_EQ(report.stdout_rest, "");
}

// The process starts after its parent has gone: it must answer nothing, even with a request
// waiting. Runs quillfern as an orphan whose stdout is a pipe back to the test.
TEST(Process, AParentAlreadyGoneAtStartAnswersNothing) {
  int input[2], output[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe(output), 0);
  const std::string request = std::string(kHello) + "\n";
  ASSERT_EQ(::write(input[1], request.data(), request.size()),
            static_cast<ssize_t>(request.size()));
  ::close(input[1]);

  const pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    if (::fork() != 0) ::_exit(0);  // the parent of quillfern goes away at once
    for (int i = 0; i < 500 && ::getppid() != 1; ++i) ::usleep(2000);
    if (::getppid() != 1) {  // re-parented to a subreaper instead: cannot show the case here
      (void)!::write(output[1], "SKIP", 4);
      ::_exit(0);
    }
    ::dup2(input[0], 0);
    ::dup2(output[1], 1);
    ::close(output[0]);
    ::execl(QF_BINARY, QF_BINARY, "--host-pid", "4242", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  int status = 0;
  ::waitpid(middle, &status, 0);

  std::string out;
  char buffer[256];
  ssize_t n = 0;
  while ((n = ::read(output[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  ::close(output[0]);
  if (out == "SKIP") GTEST_SKIP() << "orphans are re-parented to a subreaper here, not to pid 1";
  EXPECT_EQ(out, "");
}

// O_NONBLOCK belongs to the open file description, which a terminal shares with its shell and
// a pipe with the host: whichever way quillfern ends, the flags it found are back, and a
// terminal it was left blocking on still lets a stop signal or the end of input through.
TEST(Process, ATerminalAndAPipeKeepTheirFlags) {
  struct Case {
    const char* name;
    bool pipe_input;  // else the terminal on both
    bool sigterm;     // else end of input
  };
  const Case cases[] = {
      {"terminal, end of input", false, false},
      {"terminal, SIGTERM", false, true},
      {"pipe in, terminal out, end of input", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int tty = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(tty, &settings), 0);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // only quillfern's lines come back
    ASSERT_EQ(::tcsetattr(tty, TCSANOW, &settings), 0);
    int in_pipe[2] = {-1, -1};
    if (c.pipe_input) {
      ASSERT_EQ(::pipe(in_pipe), 0);
    }
    const int input = c.pipe_input ? in_pipe[0] : tty;
    const int input_flags = ::fcntl(input, F_GETFL);
    const int tty_flags = ::fcntl(tty, F_GETFL);
    int error[2];
    ASSERT_EQ(::pipe(error), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(input, 0);
      ::dup2(tty, 1);
      ::dup2(error[1], 2);
      for (int fd : {master, in_pipe[1], error[0]}) {
        if (fd >= 0) ::close(fd);
      }
      ::execl(QF_BINARY, QF_BINARY, "--host-pid", "4242", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(error[1]);
    const std::string hello = std::string(kHello) + "\n";
    const int request_fd = c.pipe_input ? in_pipe[1] : master;
    ASSERT_EQ(::write(request_fd, hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
    std::string answer;
    for (const auto until = Clock::now() + 10s;
         answer.find('\n') == std::string::npos && Clock::now() < until;) {
      pollfd readable{master, POLLIN, 0};
      if (::poll(&readable, 1, 100) != 1) continue;
      char bytes[512];
      const ssize_t n = ::read(master, bytes, sizeof bytes);
      if (n > 0) answer.append(bytes, static_cast<std::size_t>(n));
    }
    EXPECT_NE(answer.find(R"("id":1,"ok":true)"), std::string::npos) << answer;

    if (c.sigterm) {
      ::kill(child, SIGTERM);
    } else if (c.pipe_input) {
      ::close(in_pipe[1]);
      in_pipe[1] = -1;
    } else {
      ASSERT_EQ(::write(master, "\x04", 1), 1);  // the terminal's end of input
    }
    int status = -1;
    for (const auto until = Clock::now() + 10s; Clock::now() < until;) {
      if (::waitpid(child, &status, WNOHANG) == child) break;
      std::this_thread::sleep_for(5ms);
    }
    if (!WIFEXITED(status)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char stderr_byte = 0;
    EXPECT_EQ(::read(error[0], &stderr_byte, 1), 0) << "nothing on standard error";
    EXPECT_EQ(::fcntl(tty, F_GETFL), tty_flags);
    EXPECT_EQ(::fcntl(input, F_GETFL), input_flags);

    for (int fd : {master, tty, error[0], in_pipe[0], in_pipe[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
}

}  // namespace
}  // namespace qf
