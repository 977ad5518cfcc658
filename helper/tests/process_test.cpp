// The real quillfern process as a host starts it: command-line refusals, signals, the parent
// watch, the end of input, frames split over writes. Standard error stays empty throughout.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/quillfern_process.h"

namespace qf {
namespace {

using test::ExitReport;
using test::QuillfernProcess;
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

TEST(Process, SigtermWhileIdleEndsIt) {
  QuillfernProcess process({"--host-pid", "4242"});
  ASSERT_TRUE(process.request(kHello));
  process.send_signal(SIGTERM);
  const ExitReport report = process.wait_exit(10s);
  expect_clean_exit(report);
  EXPECT_EQ(report.stdout_rest, "");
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

}  // namespace
}  // namespace qf
