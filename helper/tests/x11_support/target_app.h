// TargetApp: our GTK 3 test application (x11_apps/gtk_target.c) started on a private desktop
// and waited for: its "ready" line, its window in _NET_CLIENT_LIST (by pid), the window
// manager making it active, and where its controls lie.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "x11_support/desktop_windows.h"
#include "x11_support/private_desktop.h"

namespace qf::test::x11 {

class TargetApp {
 public:
  // Asks to be placed with its frame at (x, y); ok() tells whether it came up and in front.
  TargetApp(PrivateDesktop& desktop, int x, int y, const std::string& title = "Target");

  bool ok() const { return window_ != 0 && active_; }
  SpawnedProcess& process() { return *process_; }
  pid_t pid() const { return process_->pid(); }
  XWindow window() const { return window_; }
  // A control (button, text, password, check) in root coordinates, read now (the window may
  // have moved since it came up).
  std::optional<Rectangle> place(const std::string& name) const;

 private:
  PrivateDesktop& desktop_;
  std::unique_ptr<SpawnedProcess> process_;
  XWindow window_ = 0;
  bool active_ = false;
  std::map<std::string, Rectangle> places_;  // in the client area
};

}  // namespace qf::test::x11
