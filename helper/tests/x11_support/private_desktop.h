// PrivateDesktop: a whole X11 desktop of the test program's own — an Xvfb display of two
// monitors side by side (1280×1024 each), openbox as the EWMH window manager, a D-Bus session
// bus and the accessibility bus (at-spi2-core's launcher and registry) — brought up in well
// under a second and torn down with nothing left running.
//
// Every program of the desktop runs in one process group led by a small guard shell that
// holds the read end of a pipe only this process writes to: however the test program ends
// (return, abort, a signal, SIGKILL), the pipe closes and the guard kills the whole group.
// An orderly stop asks the group to end first (so Xvfb removes its socket and lock file),
// then kills what is left.
//
// Starting a desktop points this process's environment at it (DISPLAY, the session bus,
// XDG_RUNTIME_DIR, a system bus address that leads nowhere so that the machine's own logind
// never decides a test's lock state, no Wayland variables), so that every program started
// afterwards — quillfern, the test applications — lives on it; stopping it puts them back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x11_support/desktop_windows.h"
#include "x11_support/spawned_process.h"

namespace qf::test::x11 {

// A desktop short of one of its pieces, for the checks that refuse such a desktop.
struct DesktopOptions {
  bool window_manager = true;
  bool accessibility_bus = true;
  std::vector<std::string> server_arguments;  // added to Xvfb's (e.g. -extension XTEST)
};

class PrivateDesktop {
 public:
  PrivateDesktop() = default;
  ~PrivateDesktop();
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  // Brings the desktop up; false (with why()) when a piece did not come up in time.
  bool start(const DesktopOptions& options = {});
  const std::string& why() const { return why_; }
  // Ends every program of the desktop; the number of processes still alive afterwards
  // (0 when everything ended).
  int stop();
  // Ends the X server alone, as a display that goes away mid-session.
  void kill_display();

  // A program on this desktop, in its process group, standard error into the desktop's folder.
  std::unique_ptr<SpawnedProcess> launch(
      const std::vector<std::string>& arguments, bool keep_output = true, bool give_input = false,
      const std::vector<std::pair<std::string, std::optional<std::string>>>& environment = {});
  // What the desktop's programs of that name wrote on standard error.
  std::string error_output(const std::string& name) const;

  const std::string& display_name() const { return display_name_; }  // ":N"
  const std::string& session_bus() const { return session_bus_; }
  const std::string& folder() const { return folder_; }
  pid_t process_group() const { return group_; }
  // The test's own connection to the display (kept open for the desktop's life).
  XDisplay* display() const { return display_; }
  std::chrono::milliseconds start_time() const { return start_time_; }

  // The processes of the desktop's group that are alive, not counting the guard.
  std::vector<pid_t> living_members() const;

 private:
  std::string why_;
  std::string folder_;
  std::string display_name_;
  std::string session_bus_;
  pid_t group_ = 0;
  XDisplay* display_ = nullptr;
  std::unique_ptr<SpawnedProcess> guard_;
  std::unique_ptr<SpawnedProcess> server_;
  std::vector<std::unique_ptr<SpawnedProcess>> programs_;
  std::chrono::milliseconds start_time_{0};
  bool stopped_ = true;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_environment_;
  void point_at(const char* name, const std::optional<std::string>& value);

  bool start_server(const std::vector<std::string>& extra_arguments);
  bool split_into_two_monitors();
  bool wait_for_root_property(const char* name, std::chrono::milliseconds limit);
  SpawnOptions options_for(const std::string& name) const;
};

}  // namespace qf::test::x11
