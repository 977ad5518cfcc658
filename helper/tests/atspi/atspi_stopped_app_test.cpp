// An application that stops answering (SIGSTOP) costs each request no more than its budget:
// every call to it gives up at the messaging timeout, the request stops asking it after two
// timeouts, and the request's budget remembers it for the diagnostic log's stalled_apps.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/access_budget.h"
#include "platform/atspi/app_windows.h"
#include "platform/atspi/snapshot.h"
#include "support/atspi_target.h"
#include "x11_support/test_desktop.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;

TEST(AtspiStoppedApp, RequestsStayWithinTheirBudgetAndNameTheStalledApplication) {
  x11::PrivateDesktop* desktop = x11::test_desktop();
  ASSERT_NE(desktop, nullptr);
  std::optional<RunningApp> stopped = start_app(
      *desktop, {QF_GTK_TARGET, "--title", "Stopped", "--at", "100", "100", "--rows", "20"});
  ASSERT_TRUE(stopped);
  std::optional<RunningApp> running = start_app(
      *desktop, {QF_GTK_TARGET, "--title", "Running", "--at", "700", "100", "--rows", "20"});
  ASSERT_TRUE(running);
  auto engine = open_engine();
  ASSERT_TRUE(engine);
  ASSERT_TRUE(wait_registered(*engine, stopped->process->pid()));
  ASSERT_TRUE(wait_registered(*engine, running->process->pid()));
  // Listened to before the stop, as a session that already took a snapshot would be.
  ASSERT_TRUE(qf::atspi::take_snapshot(*engine, running->key(), {}).ok());
  stopped->process->send_signal(SIGSTOP);

  const auto timed = [](auto&& request) {
    const auto start = std::chrono::steady_clock::now();
    request();
    return std::chrono::steady_clock::now() - start;
  };
  {
    // A snapshot of the stopped window: refused, after two timeouts at most.
    AccessScope scope(5000);
    Result<TreeSnapshot> snapshot(ErrorCode::a11y_action_failed);
    const auto took = timed([&] { snapshot = qf::atspi::take_snapshot(*engine, stopped->key(), {}); });
    EXPECT_FALSE(snapshot.ok());
    EXPECT_LT(took, 1500ms);
    const AccessBudget* budget = current_access_budget();
    EXPECT_EQ(budget->timeouts().count(stopped->process->pid()), 1u);
  }
  {
    // The running window's snapshot asks nothing of the stopped application.
    AccessScope scope(5000);
    Result<TreeSnapshot> snapshot(ErrorCode::a11y_action_failed);
    const auto took = timed([&] { snapshot = qf::atspi::take_snapshot(*engine, running->key(), {}); });
    EXPECT_TRUE(snapshot.ok());
    EXPECT_LT(took, 1000ms);
    EXPECT_TRUE(current_access_budget()->timeouts().empty());
  }
  {
    // A listing still lists the running window, and names the stopped one as stalled.
    AccessScope scope(3000);
    Result<AppWindowList> list(ErrorCode::a11y_action_failed);
    const auto took = timed([&] { list = qf::atspi::list_app_windows(*engine, false); });
    ASSERT_TRUE(list.ok());
    EXPECT_LT(took, 1500ms);
    bool listed = false;
    for (const WindowCandidate& candidate : list->candidates) {
      listed = listed || candidate.window_number == running->window;
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(current_access_budget()->timeouts().count(stopped->process->pid()), 1u);
  }
  stopped->process->send_signal(SIGCONT);
}

}  // namespace
}  // namespace qf::test::atspi
