/*
 * Brings up a private X11 desktop for tests and takes it down again. start makes a temporary
 * folder and spawns a guard shell, whose pid becomes the process group of every later program. It
 * then changes this process's environment through point_at, starts Xvfb and splits its screen into
 * two RandR monitors, starts the session bus and, if asked, openbox and the accessibility
 * launcher, and waits for each piece to appear. stop undoes these steps in order: it closes the
 * test's display connection, sends SIGTERM to the group and then SIGKILL, reaps each
 * SpawnedProcess, restores the saved environment last-in-first-out and removes the folder.
 * stopped_ starts true, so stop before any start does nothing.
 */
#include "x11_support/private_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace qf::test::x11 {
namespace {

using Clock = std::chrono::steady_clock;
// How long each piece (the display number, the bus address, a root-window property) may take
// before start gives up on it.
constexpr std::chrono::seconds kPieceLimit{10};

// Reads what a program writes on a pipe before it closes or the limit passes (the display
// number from Xvfb's -displayfd, the address from dbus-daemon's --print-address).
std::string read_first_line(int descriptor, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string text;
  // A single read may return part of a line, or more than one, so the bytes pile up in text until
  // a newline is among them.
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd entry{descriptor, POLLIN, 0};
    // The poll timeout is the time still left, so the whole loop never runs past limit; a timeout
    // or a poll error ends it.
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    ssize_t count = read(descriptor, buffer, sizeof buffer);
    // Zero means every write end has closed, which can happen only because the caller closes its
    // own copy before reading.
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  std::size_t end = text.find('\n');
  // Only a complete line counts: "7\n" gives "7", while "7" followed by end of file or the
  // deadline gives "".
  return end == std::string::npos ? std::string() : text.substr(0, end);
}

// The process group and state of a process from /proc/PID/stat (after the command's ")").
bool read_group_and_state(pid_t pid, pid_t& group, char& state) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold ')' or spaces, so the last ')' marks where the
  // fixed fields begin.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  pid_t parent = 0;
  // State, parent pid and process group follow in that order; parent is read only to get past it
  // to the group.
  rest >> state >> parent >> group;
  // False when the file could not be read or a field failed to parse, as for a process that exited
  // between the /proc listing and this read.
  return static_cast<bool>(rest);
}

}  // namespace

// stop returns at once after an earlier stop, so an explicit stop followed by destruction does the
// work only once.
PrivateDesktop::~PrivateDesktop() { stop(); }

// Records the value before the change (nullopt when unset), then sets or removes it; a name
// changed twice gets two records, and stop replays them in reverse.
void PrivateDesktop::point_at(const char* name, const std::optional<std::string>& value) {
  const char* before = getenv(name);
  saved_environment_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// Every desktop program joins the guard's group and appends its standard error to
// <folder>/<name>.stderr, the file error_output reads back.
SpawnOptions PrivateDesktop::options_for(const std::string& name) const {
  SpawnOptions options;
  options.process_group = group_;
  options.error_file = folder_ + "/" + name + ".stderr";
  return options;
}

bool PrivateDesktop::start(const DesktopOptions& options) {
  const auto began = Clock::now();
  // mkdtemp rewrites the X's in place and creates the directory, so the template must be a
  // writable array.
  char folder_template[] = "/tmp/qf-x11-XXXXXX";
  if (mkdtemp(folder_template) == nullptr) {
    why_ = "no temporary folder";
    return false;
  }
  folder_ = folder_template;
  std::filesystem::create_directory(folder_ + "/run");
  // owner_all leaves the runtime directory readable, writable and searchable only by its owner.
  std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
  // From here on stop has something to undo, even when a later step returns false.
  stopped_ = false;
  // A program of the desktop that ends while the test writes to it must not end the test.
  signal(SIGPIPE, SIG_IGN);

  // The guard: ignores the polite stop, and kills the group once this process's end of the
  // pipe closes, whichever way this process ends.
  SpawnOptions guard_options;
  // The guard's standard input is a pipe whose write end stays in guard_ and is never written, so
  // "read line" returns only when that end closes, whether through stop, exit or this process
  // being killed; "kill -KILL 0" then hits the whole group, and the empty TERM trap keeps stop's
  // SIGTERM from ending the guard early.
  guard_options.give_input = true;
  guard_ = std::make_unique<SpawnedProcess>(
      std::vector<std::string>{"/bin/sh", "-c", "trap '' TERM; read line; kill -KILL 0"},
      guard_options);
  // pid() is -1 when posix_spawnp failed.
  if (guard_->pid() <= 0) {
    why_ = "the guard did not start";
    return false;
  }
  // The guard was spawned with process_group 0, so it leads a new group whose id is its pid.
  group_ = guard_->pid();

  point_at("XDG_RUNTIME_DIR", folder_ + "/run");
  // A path in the folder that nothing creates, so any system-bus connection fails.
  point_at("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + folder_ + "/no-system-bus");
  point_at("XDG_SESSION_TYPE", "x11");
  point_at("GDK_BACKEND", "x11");
  point_at("GSETTINGS_BACKEND", "memory");
  point_at("WAYLAND_DISPLAY", std::nullopt);
  point_at("NO_AT_BRIDGE", std::nullopt);
  point_at("XDG_SESSION_ID", std::nullopt);

  // DISPLAY is set inside start_server, so the server must come first for the bus and window
  // manager to inherit it.
  if (!start_server(options.server_arguments)) return false;

  // The session bus and the window manager come up side by side.
  int address_pipe[2];
  // O_CLOEXEC keeps both ends out of other children; only dbus-daemon gets the write end, through
  // kept_descriptors.
  if (pipe2(address_pipe, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return false;
  }
  SpawnOptions bus_options = options_for("dbus-daemon");
  bus_options.kept_descriptors = {address_pipe[1]};
  programs_.push_back(std::make_unique<SpawnedProcess>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--print-address=" + std::to_string(address_pipe[1])},
      bus_options));
  // Without this close the parent's copy would keep the pipe open, and a daemon that died without
  // writing would hold read_first_line for the full limit.
  close(address_pipe[1]);
  // openbox is spawned before the address is read, so it starts while the bus does, and its
  // environment lacks DBUS_SESSION_BUS_ADDRESS.
  if (options.window_manager) {
    programs_.push_back(std::make_unique<SpawnedProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"}, options_for("openbox")));
  }
  session_bus_ = read_first_line(address_pipe[0], kPieceLimit);
  close(address_pipe[0]);
  if (session_bus_.empty()) {
    why_ = "the session bus did not start";
    return false;
  }
  // Set only now, so the accessibility launcher and everything launched later reach this bus.
  point_at("DBUS_SESSION_BUS_ADDRESS", session_bus_);

  if (options.accessibility_bus) {
    programs_.push_back(std::make_unique<SpawnedProcess>(
        std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
        options_for("at-spi-bus-launcher")));
  }
  // Each program counts as up once the named property exists on the root window.
  if (options.window_manager && !wait_for_root_property("_NET_SUPPORTING_WM_CHECK", kPieceLimit)) {
    why_ = "the window manager did not start";
    return false;
  }
  if (options.accessibility_bus && !wait_for_root_property("AT_SPI_BUS", kPieceLimit)) {
    why_ = "the accessibility bus did not start";
    return false;
  }
  // Measured from the start of start, folder creation included.
  start_time_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
  return true;
}

bool PrivateDesktop::start_server(const std::vector<std::string>& extra_arguments) {
  int number_pipe[2];
  if (pipe2(number_pipe, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return false;
  }
  SpawnOptions server_options = options_for("Xvfb");
  // -displayfd writes the chosen display number and a newline to this descriptor, which passes
  // under its own number.
  server_options.kept_descriptors = {number_pipe[1]};
  // -displayfd lets the server pick a free display number; -noreset keeps the monitors when
  // the last client leaves.
  std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(number_pipe[1]),
                                     "-screen", "0", "2560x1024x24", "-nolisten", "tcp",
                                     "-noreset"};
  // Extra arguments follow the defaults, e.g. "-extension XTEST".
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  server_ = std::make_unique<SpawnedProcess>(arguments, server_options);
  // Closed here for the same reason as the bus pipe: a server that dies early then gives end of
  // file at once.
  close(number_pipe[1]);
  std::string number = read_first_line(number_pipe[0], kPieceLimit);
  close(number_pipe[0]);
  if (number.empty()) {
    why_ = "the X server did not start";
    return false;
  }
  // A number "1" gives ":1".
  display_name_ = ":" + number;
  point_at("DISPLAY", display_name_);
  // The test's own connection, kept open for the desktop's life; kill_display and stop close it
  // before the server goes.
  display_ = XOpenDisplay(display_name_.c_str());
  if (display_ == nullptr) {
    why_ = "cannot connect to the X server";
    return false;
  }
  return split_into_two_monitors();
}

// Two RandR monitors, LEFT (the screen's one output, primary) and RIGHT (no output), as
// `xrandr --setmonitor` makes them.
bool PrivateDesktop::split_into_two_monitors() {
  ::Window root = DefaultRootWindow(display_);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root);
  // LEFT needs a real output, so a server reporting none fails the start.
  if (resources == nullptr || resources->noutput < 1) {
    if (resources) XRRFreeScreenResources(resources);
    why_ = "the X server has no RandR output";
    return false;
  }
  // Only the output id is kept, so the resources can be freed at once.
  RROutput output = resources->outputs[0];
  XRRFreeScreenResources(resources);
  struct Half {
    const char* name;
    int x;
    bool primary;
  };
  // The 2560-pixel-wide screen splits at x = 1280: LEFT covers 0–1279 and RIGHT 1280–2559, each
  // 1280×1024.
  for (const Half& half : {Half{"LEFT", 0, true}, Half{"RIGHT", 1280, false}}) {
    // The second argument is the number of output slots, so only LEFT gets one to hold the output.
    XRRMonitorInfo* monitor = XRRAllocateMonitor(display_, half.primary ? 1 : 0);
    monitor->name = XInternAtom(display_, half.name, False);
    monitor->primary = half.primary;
    monitor->x = half.x;
    monitor->y = 0;
    monitor->width = 1280;
    monitor->height = 1024;
    // Physical size in millimetres.
    monitor->mwidth = 338;
    monitor->mheight = 270;
    if (half.primary) monitor->outputs[0] = output;
    XRRSetMonitor(display_, root, monitor);
    XRRFreeMonitors(monitor);
  }
  // Blocks until the server has handled both monitors, so later readers already see them.
  XSync(display_, False);
  return true;
}

bool PrivateDesktop::wait_for_root_property(const char* name, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  Atom property = XInternAtom(display_, name, False);
  ::Window root = DefaultRootWindow(display_);
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // At most one 32-bit unit is fetched; what counts is that the property exists, which shows as
    // a type other than None.
    bool present = XGetWindowProperty(display_, root, property, 0, 1, False, AnyPropertyType,
                                      &type, &format, &count, &after, &data) == Success &&
                   type != None;
    if (data) XFree(data);
    if (present) return true;
    // The deadline is checked after a lookup, so a zero limit still looks once.
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

std::unique_ptr<SpawnedProcess> PrivateDesktop::launch(
    const std::vector<std::string>& arguments, bool keep_output, bool give_input,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment) {
  // The error file takes the base name of arguments[0], e.g. "/usr/bin/foo" gives foo.stderr;
  // programs of the same name append to one file, and at(0) throws on an empty list.
  SpawnOptions options = options_for(std::filesystem::path(arguments.at(0)).filename().string());
  options.keep_output = keep_output;
  options.give_input = give_input;
  options.environment = environment;
  return std::make_unique<SpawnedProcess>(arguments, options);
}

std::string PrivateDesktop::error_output(const std::string& name) const {
  // An absent file reads as "".
  std::ifstream file(folder_ + "/" + name + ".stderr");
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void PrivateDesktop::kill_display() {
  // The test's own connection goes first: the X library ends a program whose server vanishes.
  if (display_) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  // Only the server ends; wait_exit reaps it, so stop's later wait on it returns -1 at once.
  if (server_) {
    server_->send_signal(SIGKILL);
    server_->wait_exit(std::chrono::seconds(5));
  }
}

std::vector<pid_t> PrivateDesktop::living_members() const {
  std::vector<pid_t> members;
  if (group_ <= 0) return members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries under /proc are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    pid_t group = 0;
    char state = '?';
    // The guard is left out, as are processes whose stat could not be read.
    if (pid == group_ || !read_group_and_state(pid, group, state)) continue;
    // Zombies ('Z') and dead processes ('X') no longer run, so they are not counted.
    if (group == group_ && state != 'Z' && state != 'X') members.push_back(pid);
  }
  return members;
}

int PrivateDesktop::stop() {
  if (stopped_) return 0;
  stopped_ = true;
  if (display_) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  if (group_ > 0) {
    // A negative pid signals the whole group; the guard ignores SIGTERM, so it stays to deliver
    // the final SIGKILL if this process ends here.
    kill(-group_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    // Up to 2 s, checked every 5 ms, for the members other than the guard to leave.
    while (!living_members().empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The guard's own end: the whole group, guard included.
    kill(-group_, SIGKILL);
  }
  // Reaps each direct child; any still running after 2 s is sent SIGKILL and waited for without a
  // limit.
  for (auto& program : programs_) program->wait_exit(std::chrono::seconds(2));
  if (server_) server_->wait_exit(std::chrono::seconds(2));
  if (guard_) guard_->wait_exit(std::chrono::seconds(2));
  // Processes re-parented to init disappear once it reaps them; give that a moment.
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  // Grandchildren are not ours to reap; the count still alive after a second is what stop returns.
  std::vector<pid_t> left = living_members();
  while (!left.empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    left = living_members();
  }
  // The SpawnedProcess objects are already reaped, so their destructors only close pipe ends.
  programs_.clear();
  server_.reset();
  guard_.reset();
  // Last set, first put back: a variable set twice ends as it was before the first.
  for (auto it = saved_environment_.rbegin(); it != saved_environment_.rend(); ++it) {
    // Records are walked newest first, so a variable set twice ends as it was before the first
    // change.
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  saved_environment_.clear();
  // The error_code overload keeps a failed removal from throwing.
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  return static_cast<int>(left.size());
}

}  // namespace qf::test::x11
