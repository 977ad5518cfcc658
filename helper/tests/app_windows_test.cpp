// Application windows: the join of the window server with each application's accessibility
// windows, activation of a listed window with its revalidation and confirmation, and the
// best-effort raise used by activation by process and title.
#include "platform/macos_ax/app_windows.h"
#include "standin/desktop.h"
#include "support/a11y_fixture.h"

namespace qf::test {
namespace {

using nlohmann::json;

json window_element(const std::string& title, json extra = json::object()) {
  extra["title"] = title;
  extra["actions"] = {"AXRaise"};
  return element("AXWindow", extra);
}

// Front to back: Notes 41, Mail 51, Notes 42, host 40, a panel of pid 800 on layer 3 (so in
// front), Mail 52 (minimized, off screen), Mail 53 (on another space: off screen).
json desktop_description() {
  return {
      {"windows",
       {server_window(90, 800, {0, 0, 300, 300}, {{"layer", 3}}),
        server_window(41, 600, {100, 80, 800, 600}), server_window(51, 700, {420, 200, 900, 620}),
        server_window(42, 600, {10.7, -20.2, -5, 300.9}), server_window(40, kHost.pid),
        server_window(52, 700, {200, 150, 700, 500}, {{"on_screen", false}}),
        server_window(53, 700, {0, 0, 500, 500}, {{"on_screen", false}})}},
      {"processes",
       {{{"pid", 600}, {"ppid", 1}, {"start_us", 6}},
        {{"pid", 700}, {"ppid", 1}, {"start_us", 7}},
        {{"pid", 800}, {"ppid", 1}, {"start_us", 8}}}},
      {"apps",
       {{{"pid", 600},
         {"title", "Notes"},
         {"windows",
          {{{"number", 42}, {"element", window_element("Ideas", {{"frame", {1, 2, 3, 4}}, {"frame_as", "none"}})}},
           {{"number", 41}, {"element", window_element("Shopping", {{"frame", {100.5, 80, 800, 600}}})}}}}},
        {{"pid", 700},
         {"title", "Mail"},
         {"windows",
          {{{"number", 51}, {"element", window_element("Inbox", {{"frame", {420, 200, 900, 620}}})}},
           {{"number", 52}, {"element", window_element("Drafts", {{"minimized", true}})}},
           {{"number", 53}, {"element", window_element("Elsewhere")}}}}},
        {{"pid", 800}, {"title", "Panel"}, {"windows", {{{"number", 90}, {"element", window_element("Panel")}}}}},
        {{"pid", kHost.pid},
         {"title", "Host"},
         {"windows", {{{"number", 40}, {"element", window_element("Host window")}}}}}}}};
}

class AppWindowsTest : public A11yFixture {
 protected:
  void SetUp() override {
    A11yFixture::SetUp();
    load(desktop_description());
  }

  WindowCandidate listed(uint64_t number) {
    Result<AppWindowList> windows = list_app_windows(kHost, true);
    EXPECT_TRUE(windows.ok());
    if (windows.ok()) {
      for (const WindowCandidate& candidate : windows->candidates) {
        if (candidate.window_number == number) return candidate;
      }
    }
    ADD_FAILURE() << "window " << number << " not listed";
    return {};
  }


  // Names of the actions performed and attributes written, in order.
  void record_actions() {
    standin::set_action_hook([this](const standin::ElementPtr&, const std::string& name) {
      actions_.push_back(name);
    });
  }
  std::vector<std::string> actions_;
};

TEST_F(AppWindowsTest, ListsOrdinaryWindowsOfEachApplicationInStackingOrder) {
  Result<AppWindowList> listing = list_app_windows(kHost, false);
  ASSERT_TRUE(listing.ok());
  const std::vector<WindowCandidate>* windows = &listing->candidates;
  std::vector<uint64_t> numbers;
  for (const WindowCandidate& candidate : *windows) numbers.push_back(candidate.window_number);
  // Notes first (its 41 is frontmost) in its own AXWindows order, then Mail, then the host;
  // no panel, no minimized window, no window of another space.
  EXPECT_EQ(numbers, (std::vector<uint64_t>{42, 41, 51, 40}));

  const WindowCandidate& ideas = (*windows)[0];
  EXPECT_EQ(ideas.title, "Ideas");
  EXPECT_EQ(ideas.app_name, "Notes");
  EXPECT_EQ(ideas.pid, 600);
  EXPECT_EQ(ideas.native_window_number, 42u);
  EXPECT_EQ(ideas.owner_start_us, 6u);
  EXPECT_FALSE(ideas.frontmost);
  // No accessibility frame: the window server's bounds, truncated, negative sides as 0.
  EXPECT_EQ(ideas.bounds, (WindowBounds{10, -20, 0, 300}));
  const WindowCandidate& shopping = (*windows)[1];
  EXPECT_TRUE(shopping.frontmost);
  EXPECT_EQ(shopping.bounds, (WindowBounds{101, 80, 800, 600}));
  EXPECT_FALSE(shopping.host_owned);
  EXPECT_TRUE((*windows)[3].host_owned);
}

TEST_F(AppWindowsTest, MinimizedWindowsOnlyWhenAskedFor) {
  Result<AppWindowList> listing = list_app_windows(kHost, true);
  ASSERT_TRUE(listing.ok());
  const std::vector<WindowCandidate>* windows = &listing->candidates;
  ASSERT_EQ(windows->size(), 5u);
  const WindowCandidate& drafts = (*windows)[3];
  EXPECT_EQ(drafts.window_number, 52u);
  EXPECT_TRUE(drafts.minimized);
  EXPECT_EQ(drafts.bounds, (WindowBounds{200, 150, 700, 500}));
}

TEST_F(AppWindowsTest, ListingFailuresAndApplicationsThatCannotBeRead) {
  standin::desktop().apps[1].timeout = true;  // Mail does not answer
  standin::desktop().processes.erase(standin::desktop().processes.begin());  // Notes unknown
  standin::desktop().windows.push_back(standin::Window{60, 2000000000, 0, 0, 0, 10, 10, true});
  Result<AppWindowList> listing = list_app_windows(kHost, true);
  ASSERT_TRUE(listing.ok());
  const std::vector<WindowCandidate>* windows = &listing->candidates;
  ASSERT_EQ(windows->size(), 1u);
  EXPECT_EQ((*windows)[0].window_number, 40u);

  standin::desktop().faults.window_list = true;
  EXPECT_EQ(list_app_windows(kHost, true).error(), ErrorCode::macos_action_failed);
  standin::desktop().trusted = false;
  EXPECT_EQ(list_app_windows(kHost, true).error(), ErrorCode::macos_accessibility_denied);
}

TEST_F(AppWindowsTest, ActivatingAMinimizedWindowUnminimizesRaisesAndWaitsForIt) {
  const WindowCandidate drafts = listed(52);
  record_actions();
  Result<ActivatedWindow> activated = activate_candidate(kHost, drafts);
  ASSERT_TRUE(activated.ok()) << wire_string(activated.error());
  EXPECT_EQ(activated->window_number, 52u);
  EXPECT_EQ(activated->title, "Drafts");
  EXPECT_EQ(activated->app_name, "Mail");
  EXPECT_EQ(activated->pid, 700);
  EXPECT_EQ(actions_, (std::vector<std::string>{"AXMinimized", "AXRaise", "AXFrontmost", "AXRaise"}));
  EXPECT_EQ(front_window(), 52u);
}

TEST_F(AppWindowsTest, ActivationRevalidatesTheCandidateBeforeActing) {
  const WindowCandidate inbox = listed(51);
  const WindowCandidate host_window = listed(40);
  record_actions();
  EXPECT_EQ(activate_candidate(kHost, host_window).error(), ErrorCode::host_denied);

  WindowCandidate restarted = inbox;
  restarted.owner_start_us += 1;  // the owner restarted since the listing
  EXPECT_EQ(activate_candidate(kHost, restarted).error(), ErrorCode::window_stale);

  standin::desktop().windows.erase(standin::desktop().windows.begin() + 2);  // 51 closed
  EXPECT_EQ(activate_candidate(kHost, inbox).error(), ErrorCode::window_stale);
  EXPECT_TRUE(actions_.empty());

  standin::desktop().session = standin::SessionState{true, std::nullopt};
  EXPECT_EQ(activate_candidate(kHost, listed(41)).error(), ErrorCode::screen_locked);
}

TEST_F(AppWindowsTest, ActivationFailsWhenTheWindowNeverComesForward) {
  const WindowCandidate inbox = listed(51);
  // After every action the Notes window is put back in front.
  standin::set_action_hook([](const standin::ElementPtr&, const std::string&) { put_in_front(41); });
  const uint64_t before = standin::clock_offset_ns();
  EXPECT_EQ(activate_candidate(kHost, inbox).error(), ErrorCode::activate_failed);
  EXPECT_EQ(standin::clock_offset_ns() - before, 30 * 150 * 1000000ULL);
}

TEST_F(AppWindowsTest, ActivationStopsAtTheFirstRefusedStep) {
  const WindowCandidate inbox = listed(51);
  auto& mail = standin::desktop().apps[1];
  mail.windows[0].element->errors["AXRaise"] = kAXErrorFailure;
  EXPECT_EQ(activate_candidate(kHost, inbox).error(), ErrorCode::activate_failed);
  mail.windows[0].element->errors.clear();
  mail.element->errors["AXFrontmost"] = kAXErrorFailure;
  EXPECT_EQ(activate_candidate(kHost, inbox).error(), ErrorCode::activate_failed);
  mail.element->errors.clear();
  mail.windows[1].element->settable.erase("AXMinimized");  // the unminimize is refused
  EXPECT_EQ(activate_candidate(kHost, listed(52)).error(), ErrorCode::activate_failed);
}

TEST_F(AppWindowsTest, RaiseAppWindowIsBestEffortForTheWindow) {
  EXPECT_TRUE(raise_app_window(700, 51).ok());
  EXPECT_EQ(front_window(), 51u);
  // An unknown window: only the application is made frontmost, and it comes forward with its
  // windows in their stacking order, so its upper window 41 is in front.
  EXPECT_TRUE(raise_app_window(600, 99).ok());
  EXPECT_EQ(front_window(), 41u);
  EXPECT_EQ(raise_app_window(-1, 51).error(), ErrorCode::a11y_action_failed);
  standin::desktop().apps[1].unreachable = true;
  EXPECT_EQ(raise_app_window(700, 51).error(), ErrorCode::a11y_action_failed);
}

TEST_F(AppWindowsTest, ApplicationTitlePrefersTheKnownName) {
  EXPECT_EQ(application_title("Known", 600), "Known");
  EXPECT_EQ(application_title(std::nullopt, 600), "Notes");
  EXPECT_EQ(application_title(std::nullopt, -5), std::nullopt);
  EXPECT_EQ(ax_windows(-5).size(), 0u);
  EXPECT_EQ(ax_windows(700).size(), 3u);
}

}  // namespace
}  // namespace qf::test
