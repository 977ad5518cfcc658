// What the AT-SPI suites share: an application of ours (or one Debian ships) started on the
// test program's private desktop, with its window found by pid and brought to the front; the
// engine opened on that desktop with this test process as the host; and a few ways to find
// nodes in a snapshot.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atspi/engine.h"
#include "protocol/a11y_tree.h"
#include "x11_support/desktop_windows.h"
#include "x11_support/private_desktop.h"

namespace qf::test::atspi {

struct RunningApp {
  std::unique_ptr<x11::SpawnedProcess> process;
  x11::XWindow window = 0;
  WindowKey key() const;
};

// Starts the program on the desktop, waits for its window and makes it the active one.
// `ready_line`: a line its standard output prints once it is up (ours prints "ready").
std::optional<RunningApp> start_app(x11::PrivateDesktop& desktop,
                                    const std::vector<std::string>& arguments,
                                    const std::string& ready_line = "ready");
// Our GTK 3 test application with its window at (100, 100).
std::optional<RunningApp> start_target(x11::PrivateDesktop& desktop,
                                       std::vector<std::string> extra = {});

// Our GTK 3 test application started so that it is not this process's descendant (a shell
// starts it in the background and ends), as the applications a host works with are not: a
// quillfern with this process as its host would refuse its own descendants. Its output goes
// to a file beside the desktop.
struct DetachedApp {
  pid_t pid = 0;
  x11::XWindow window = 0;
  std::string output;  // the file its standard output goes to
  // Waits until a line of its output contains `part`.
  bool wait_for_line(const std::string& part, std::chrono::milliseconds limit) const;
};
std::optional<DetachedApp> start_detached_target(x11::PrivateDesktop& desktop,
                                                 const std::vector<std::string>& extra = {});

// The engine with this process as the host (its own pid only).
std::unique_ptr<qf::atspi::Engine> open_engine();

// Waits until the application with that pid has registered on the accessibility bus (it does
// so on its own time after its window is up).
bool wait_registered(qf::atspi::Engine& engine, int32_t pid,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));

// How most suites begin: an application up on the test program's desktop, the engine open
// with this process as the host, and the application registered on the accessibility bus.
// Call the bring_up functions through ASSERT_NO_FATAL_FAILURE: a step that fails ends the
// test there, saying which.
class AppOnBusTest : public ::testing::Test {
 protected:
  // Our GTK 3 test application, as start_target starts it.
  void bring_up_target(const std::vector<std::string>& extra = {});
  // Any application, as start_app starts it.
  void bring_up_app(const std::vector<std::string>& arguments, const std::string& ready_line);

  x11::PrivateDesktop* desktop_ = nullptr;
  std::optional<RunningApp> app_;
  std::unique_ptr<qf::atspi::Engine> engine_;

 private:
  void bring_up(const std::function<std::optional<RunningApp>(x11::PrivateDesktop&)>& start);
};

// The first node, in pre-order, for which `match` holds.
const A11yNode* find_node(const A11yNode& root, const std::function<bool(const A11yNode&)>& match);
const A11yNode* find_role(const A11yNode& root, const std::string& role,
                          const std::optional<std::string>& title = std::nullopt);
const NodeLocator* locator_of(const TreeSnapshot& snapshot, uint32_t ref);
// Every node of the tree, in pre-order.
std::vector<const A11yNode*> all_nodes(const A11yNode& root);

}  // namespace qf::test::atspi
