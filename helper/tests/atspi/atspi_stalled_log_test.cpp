// A stopped application seen from the host: through the X11 quillfern, a listing of windows
// still answers within its budget and lists the application that answers, and the diagnostic
// log's line for that request names the stopped one in stalled_apps.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "support/atspi_target.h"
#include "x11_support/quillfern_session.h"
#include "x11_support/test_desktop.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using x11::QuillfernSession;

bool lists_title(const json& response, const std::string& title) {
  if (!response.is_object() || !response.value("ok", false)) return false;
  for (const json& window : response["result"]["windows"]) {
    if (window.value("title", "") == title) return true;
  }
  return false;
}

// The last request line of the log for that operation.
json last_logged(const std::string& path, const std::string& op) {
  json found;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    json entry = json::parse(line, nullptr, false);
    if (entry.is_object() && entry.value("event", "") == "request" && entry["op"] == op) {
      found = std::move(entry);
    }
  }
  return found;
}

TEST(AtspiStalledLog, AListingAnswersInTimeAndTheLogNamesTheStoppedApplication) {
  x11::PrivateDesktop* desktop = x11::test_desktop();
  ASSERT_NE(desktop, nullptr);
  std::optional<RunningApp> stopped = start_target(*desktop, {"--title", "Stopped", "--rows", "20"});
  ASSERT_TRUE(stopped);
  std::optional<RunningApp> running = start_app(
      *desktop, {QF_GTK_TARGET, "--title", "Running", "--at", "700", "100", "--rows", "20"});
  ASSERT_TRUE(running);
  const std::string log = desktop->folder() + "/stalled.log";
  QuillfernSession quillfern(*desktop, {}, {"--log-file", log});
  ASSERT_EQ(QuillfernSession::code_of(quillfern.greet_and_open()), "");

  // Both listed while both answer (they register on the bus on their own time).
  json listed;
  for (int i = 0; i < 50 && !(lists_title(listed, "Stopped") && lists_title(listed, "Running"));
       ++i) {
    listed = quillfern.request({{"op", "a11y_list_windows"}});
  }
  ASSERT_TRUE(lists_title(listed, "Stopped") && lists_title(listed, "Running")) << listed.dump();

  stopped->process->send_signal(SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  listed = quillfern.request({{"op", "a11y_list_windows"}});
  const auto took = std::chrono::steady_clock::now() - start;
  stopped->process->send_signal(SIGCONT);
  EXPECT_TRUE(lists_title(listed, "Running")) << listed.dump();
  EXPECT_FALSE(lists_title(listed, "Stopped")) << listed.dump();
  EXPECT_LT(took, 2s);

  quillfern.finish();
  const json line = last_logged(log, "a11y_list_windows");
  ASSERT_TRUE(line.is_object()) << "no line for the listing in " << log;
  ASSERT_TRUE(line.contains("stalled_apps")) << line.dump();
  bool named = false;
  for (const json& app : line["stalled_apps"]) {
    named = named || (app["pid"] == stopped->process->pid() && app["timeouts"].get<int>() >= 1);
    EXPECT_NE(app["pid"], running->process->pid()) << line.dump();
  }
  EXPECT_TRUE(named) << line.dump();
}

}  // namespace
}  // namespace qf::test::atspi
