/*
 * Starts test applications on the private desktop and waits through each stage of their start:
 * process launched, ready line seen, X window found by pid, window made active and, for the
 * fixture, the application registered on the accessibility bus. Each stage has its own time limit,
 * and a stage that fails yields nullopt or a fatal gtest assertion, so a test never runs against a
 * half-started application. The detached variant starts the target through a shell and reads its
 * output from a file instead of the launched process. The remaining helpers walk a snapshot's tree
 * and locators.
 */
#include "support/atspi_target.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/process_info.h"
#include "x11_support/test_desktop.h"

namespace qf::test::atspi {

using namespace std::chrono_literals;

// The engine's key pairs the pid, narrowed to int32_t, with the X window found for it.
WindowKey RunningApp::key() const {
  return WindowKey{static_cast<int32_t>(process->pid()), window};
}

std::optional<RunningApp> start_app(x11::PrivateDesktop& desktop,
                                    const std::vector<std::string>& arguments,
                                    const std::string& ready_line) {
  RunningApp app;
  // An empty ready_line skips the wait on output and goes straight to finding the window; a pid of
  // zero or less means the launch failed.
  app.process = desktop.launch(arguments, !ready_line.empty());
  if (app.process->pid() <= 0) return std::nullopt;
  if (!ready_line.empty() && !app.process->wait_for_line(ready_line, 10s)) return std::nullopt;
  const std::optional<x11::XWindow> window =
      x11::wait_for_window_of(desktop.display(), app.process->pid(), 10s);
  if (!window) return std::nullopt;
  app.window = *window;
  // Activation is only requested here, so it is confirmed within 5 s before the application is
  // handed back as frontmost.
  x11::request_activation(desktop.display(), app.window);
  if (!x11::wait_until_active(desktop.display(), app.window, 5s)) return std::nullopt;
  return app;
}

std::optional<RunningApp> start_target(x11::PrivateDesktop& desktop,
                                       std::vector<std::string> extra) {
  // Extra arguments follow the fixed position; {"--rows", "40"} gives QF_GTK_TARGET --at 100 100
  // --rows 40.
  std::vector<std::string> arguments = {QF_GTK_TARGET, "--at", "100", "100"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return start_app(desktop, arguments);
}

void AppOnBusTest::bring_up_target(const std::vector<std::string>& extra) {
  // The lambda captures extra by reference; bring_up calls it before returning, while extra is
  // still alive.
  bring_up([&](x11::PrivateDesktop& desktop) { return start_target(desktop, extra); });
}

void AppOnBusTest::bring_up_app(const std::vector<std::string>& arguments,
                                const std::string& ready_line) {
  bring_up([&](x11::PrivateDesktop& desktop) { return start_app(desktop, arguments, ready_line); });
}

// Order: desktop, application, engine, then registration of that application's pid; a failed
// ASSERT returns from here and leaves the later members unset.
void AppOnBusTest::bring_up(
    const std::function<std::optional<RunningApp>(x11::PrivateDesktop&)>& start) {
  desktop_ = x11::test_desktop();
  ASSERT_NE(desktop_, nullptr);
  app_ = start(*desktop_);
  ASSERT_TRUE(app_);
  engine_ = open_engine();
  ASSERT_TRUE(engine_);
  ASSERT_TRUE(wait_registered(*engine_, app_->process->pid()));
}

bool DetachedApp::wait_for_line(const std::string& part, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  // do-while, so the file is read at least once even with a zero limit; each pass reopens and
  // rescans it from the start, since the target keeps appending to it.
  do {
    std::ifstream file(output);
    for (std::string line; std::getline(file, line);) {
      if (line.find(part) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

std::optional<DetachedApp> start_detached_target(x11::PrivateDesktop& desktop,
                                                 const std::vector<std::string>& extra) {
  DetachedApp app;
  app.output = desktop.folder() + "/detached_target.out";
  // The shell gets QF_GTK_TARGET as $0 and the rest as $@, sends the target's output to $OUT, runs
  // it in the background, prints its pid and ends.
  std::vector<std::string> arguments = {"/bin/sh", "-c", "\"$0\" \"$@\" >\"$OUT\" 2>/dev/null & echo $!",
                                        QF_GTK_TARGET, "--at", "200", "150"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  // OUT travels through the environment rather than the command string and is removed again right
  // after the launch.
  setenv("OUT", app.output.c_str(), 1);
  std::unique_ptr<x11::SpawnedProcess> shell = desktop.launch(arguments, true);
  unsetenv("OUT");
  // The shell's one printed line is the background target's pid.
  const std::optional<std::string> pid = shell->read_line(5s);
  shell->wait_exit(5s);
  if (!pid) return std::nullopt;
  app.pid = static_cast<pid_t>(std::stol(*pid));
  // Readiness is read from the output file, the only place the target's standard output goes.
  if (!app.wait_for_line("ready", 10s)) return std::nullopt;
  const std::optional<x11::XWindow> window = x11::wait_for_window_of(desktop.display(), app.pid, 10s);
  if (!window) return std::nullopt;
  app.window = *window;
  x11::request_activation(desktop.display(), app.window);
  if (!x11::wait_until_active(desktop.display(), app.window, 5s)) return std::nullopt;
  return app;
}

std::unique_ptr<qf::atspi::Engine> open_engine() {
  // The host predicate accepts exactly one pid, this test process's own.
  const int32_t self = static_cast<int32_t>(getpid());
  // Start times as the platform reads them, so that the engine tells reused pids apart as it
  // does in quillfern.
  return qf::atspi::Engine::open([self](int32_t pid) { return pid == self; },
                                 qf::process_start_us);
}

bool wait_registered(qf::atspi::Engine& engine, int32_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // Polls every 20 ms; the lookup comes before the deadline check, so an application already
  // registered returns true even with a zero limit.
  while (!engine.application_of(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

const A11yNode* find_node(const A11yNode& root,
                          const std::function<bool(const A11yNode&)>& match) {
  // The node itself is tested before its children, in order, giving the first pre-order match;
  // null when nothing matches.
  if (match(root)) return &root;
  for (const A11yNode& child : root.children) {
    if (const A11yNode* found = find_node(child, match)) return found;
  }
  return nullptr;
}

const A11yNode* find_role(const A11yNode& root, const std::string& role,
                          const std::optional<std::string>& title) {
  return find_node(root, [&](const A11yNode& node) {
    // With no title any node of the role matches; with one, node.title must hold that same string,
    // so untitled nodes never match.
    return node.role == role && (!title || node.title == title);
  });
}

// Linear search; null when no locator carries that ref.
const NodeLocator* locator_of(const TreeSnapshot& snapshot, uint32_t ref) {
  for (const NodeLocator& locator : snapshot.locators) {
    if (locator.ref == ref) return &locator;
  }
  return nullptr;
}

namespace {
// The pointers point into root's tree and are valid only while it lives unchanged.
void collect(const A11yNode& node, std::vector<const A11yNode*>& out) {
  out.push_back(&node);
  for (const A11yNode& child : node.children) collect(child, out);
}
}  // namespace

std::vector<const A11yNode*> all_nodes(const A11yNode& root) {
  std::vector<const A11yNode*> out;
  collect(root, out);
  return out;
}

}  // namespace qf::test::atspi
