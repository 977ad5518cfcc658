// Process entry of quillfern: the start-up steps in their order, the frame loop, and the
// teardown on every way out. Every way out ends with status 0 and nothing on standard error;
// a refused command line ends at once, before anything is read or written. "--version"
// prints the version on standard output and ends. With "--log-file", the diagnostic log
// tells how the process started and ended; it never changes either.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic_log.h"
#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "platform/wait/interruptible_wait.h"
#include "session/command_line.h"
#include "session/frame_loop.h"
#include "session/open_requests.h"
#include "session/session.h"

namespace {

// The one value shared with the signal handlers.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Sets the flag first, then wakes the frame loop if it is waiting: a wait that sees the wake-up
// also sees the flag.
extern "C" void on_stop_signal(int) {
  g_stop.store(true);
  qf::wake_for_stop_signal();
}

// A host that starts us with a closed descriptor gets /dev/null in its place, so that a
// closed standard input is simply an immediate end of input.
void ensure_standard_descriptors() {
  int dev_null = -1;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (dev_null == -1) {
      dev_null = ::open("/dev/null", O_RDWR);
      if (dev_null == -1) std::abort();
    }
    if (dev_null != fd && ::dup2(dev_null, fd) == -1) std::abort();
  }
}

bool install_stop_handlers() {
  for (const int signal_number : qf::kStopSignals) {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (::sigaction(signal_number, &action, nullptr) != 0) return false;
  }
  return true;
}

// O_NONBLOCK belongs to the open file description, shared with everyone who holds it: a
// terminal's shell, the host's other children. Only pipes and sockets, which a host makes
// for its child, are made non-blocking (the frame loop waits on a terminal before each read
// and write instead), and the flags found are put back on every way out of main.
class NonBlockingStreams {
 public:
  NonBlockingStreams() = default;
  NonBlockingStreams(const NonBlockingStreams&) = delete;
  NonBlockingStreams& operator=(const NonBlockingStreams&) = delete;
  ~NonBlockingStreams() {
    // Backwards: one socket on both descriptors gets the flags it had before the first.
    for (auto it = found_.rbegin(); it != found_.rend(); ++it) {
      ::fcntl(it->fd, F_SETFL, it->flags);
    }
  }

  bool make_non_blocking(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode)) return true;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1) return false;
    found_.push_back({fd, flags});
    return ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
  }

 private:
  struct Found {
    int fd;
    int flags;
  };
  std::vector<Found> found_;
};

void print_version() {
  constexpr std::string_view kLine = QF_VERSION "\n";
  (void)!::write(1, kLine.data(), kLine.size());
}

// The loop reports a stop or a write cut short; which of the two ways out it was is told by
// the parent and the flag.
qf::ProcessEnd how_it_ended(qf::ProcessEnd end, pid_t parent_pid) {
  if (end != qf::ProcessEnd::signal && end != qf::ProcessEnd::output_error) return end;
  if (qf::parent_gone(parent_pid)) return qf::ProcessEnd::parent_gone;
  return g_stop.load() ? qf::ProcessEnd::signal : end;
}

}  // namespace

int main(int argc, char** argv) {
  ensure_standard_descriptors();
  ::signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::optional<qf::CommandLine> command = qf::parse_command_line(arguments);
  if (!command) return 0;
  if (command->version) {
    print_version();
    return 0;
  }
  const uint32_t host_pid = command->host_pid;

  if (!install_stop_handlers()) return 0;

  const pid_t parent_pid = ::getppid();
  if (qf::parent_gone(parent_pid)) g_stop.store(true);

  // Output too, so that a host that stops reading cannot hold a write beyond the reach of a
  // stop signal or the parent's end.
  NonBlockingStreams streams;
  if (!streams.make_non_blocking(0) || !streams.make_non_blocking(1)) return 0;

  std::array<uint64_t, 2> registry_keys{};
  if (!qf::random_bytes(registry_keys.data(), sizeof registry_keys)) return 0;
  qf::Session session(host_pid, qf::uptime_now(), registry_keys);
  session.stop = &g_stop;  // long work looks at it and at the parent between its steps
  session.parent_pid = parent_pid;

  std::unique_ptr<qf::LogSink> log;
  if (command->log_file) {
    log = std::make_unique<qf::LogSink>(*command->log_file);
    qf::install_diagnostic_log(log.get());
    qf::log_start(host_pid);
  }

  const qf::ProcessEnd end =
      qf::run_frame_loop(session, qf::FrameLoopIo{0, 1, &g_stop, parent_pid});

  qf::end_open_state(session);
  qf::log_exit(how_it_ended(end, parent_pid));
  return 0;  // `streams` puts the descriptors' flags back
}
