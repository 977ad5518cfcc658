// The real quillfern with --log-file and --version: the version on standard output, the start
// and exit lines for every way the process ends, a frame error's line, and a log that cannot
// be written changing neither the responses nor how the process ends.
#include <signal.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/quillfern_process.h"

namespace qf {
namespace {

using nlohmann::json;
using test::ExitReport;
using test::Launch;
using test::QuillfernProcess;

// The first request of every run: hello at protocol 1.
constexpr const char* kHello = R"({"op":"hello","id":1,"protocol":1})";

// Every ending tested here, SIGTERM included, must leave a normal exit with status 0 and nothing
// on standard error.
void expect_clean_exit(const ExitReport& report) {
  EXPECT_TRUE(report.exited);
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.stderr_text, "");
}

// One JSON object per line; a malformed line makes json::parse throw and fails the test.
std::vector<json> log_lines(const std::string& path) {
  std::vector<json> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(json::parse(line));
  return lines;
}

TEST(DiagnosticLogProcess, VersionPrintsTheProjectVersionAndEnds) {
  QuillfernProcess process({"--version"});
  const ExitReport report = process.wait_exit();
  expect_clean_exit(report);
  // --version prints the version and a newline, nothing more.
  EXPECT_EQ(report.stdout_rest, std::string(QF_VERSION) + "\n");
}

// logged is the value the exit line must carry in its "end" field.
struct Ending {
  const char* what;
  Launch launch;
  std::function<void(QuillfernProcess&)> end;
  const char* logged;
};

TEST(DiagnosticLogProcess, StartAndExitLinesTellVersionHostAndHowItEnded) {
  const std::vector<Ending> endings = {
      {"end of input", {}, [](QuillfernProcess& p) { p.close_input(); }, "end_of_input"},
      {"close", {}, [](QuillfernProcess& p) { p.request(R"({"op":"close","id":2})"); },
       "closed"},
      {"a stop signal", {}, [](QuillfernProcess& p) { p.send_signal(SIGTERM); }, "signal"},
#ifdef __linux__
      {"the parent's end", Launch{.through_parent = true},
       [](QuillfernProcess& p) { p.end_parent(); }, "parent_gone"},
#endif
  };
  // Each ending gets its own scratch log and the same steps: hello, a line that is not JSON, then
  // the ending.
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    const std::string path = test::make_scratch_dir() + "/q.log";
    QuillfernProcess process({"--host-pid", "4242", "--log-file", path}, {}, QF_BINARY, e.launch);
    ASSERT_TRUE(process.request(kHello));
    ASSERT_TRUE(process.request("not a request"));
    const pid_t pid = process.pid();
    e.end(process);
    expect_clean_exit(process.wait_exit());

    const std::vector<json> lines = log_lines(path);
    // At least four lines: start, hello, the frame error and exit.
    ASSERT_GE(lines.size(), 4u);
    json start = lines.front();
    // time differs from run to run, so it is dropped before comparing.
    start.erase("time");
    EXPECT_EQ(start, json({{"event", "start"}, {"version", QF_VERSION}, {"host_pid", 4242},
                           {"pid", pid}}));
    EXPECT_EQ(lines[1]["op"], "hello");
    json frame_error = lines[2];
    frame_error.erase("time");
    // A line that is not JSON has no id or op, so both are logged as null.
    EXPECT_EQ(frame_error, json({{"event", "request"}, {"id", nullptr}, {"op", nullptr},
                                 {"outcome", "invalid_request"}}));
    EXPECT_EQ(lines.back()["event"], "exit");
    EXPECT_EQ(lines.back()["end"], e.logged);
  }
}

TEST(DiagnosticLogProcess, ALogThatCannotBeOpenedChangesNothing) {
  const std::vector<std::string> requests = {
      kHello, R"({"op":"cancel","id":2})", "not json", R"({"op":"close","id":3})"};
  // answers[0] comes from a run without a log, answers[1] from one whose log path lies in a
  // directory that does not exist; the two must match request for request.
  std::vector<std::string> answers[2];
  const std::string unwritable = test::make_scratch_dir() + "/missing/q.log";
  for (int logged = 0; logged < 2; ++logged) {
    std::vector<std::string> arguments = {"--host-pid", "4242"};
    if (logged) arguments.insert(arguments.end(), {"--log-file", unwritable});
    QuillfernProcess process(arguments);
    for (const std::string& request : requests) {
      const auto answer = process.request(request);
      ASSERT_TRUE(answer) << request;
      answers[logged].push_back(*answer);
    }
    expect_clean_exit(process.wait_exit());
  }
  EXPECT_EQ(answers[1], answers[0]);
}

}  // namespace
}  // namespace qf
