// perchlet on a system without AppKit: the same start, receive buffer, badge rule and
// activation debounce as on macOS, run in a poll loop on the host's socket. What the Dock
// would show and what the application goes through are printed on standard output, one line
// each; the start-up failures that macOS writes to the system log go to standard error.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "shim_activation.h"
#include "shim_read.h"
#include "shim_send.h"
#include "shim_start.h"
#include "standin/standin_signals.h"

namespace {

using perchlet::ShimEnd;

void announce(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  perchlet::write_all(STDOUT_FILENO, text);
}

void show_badge(const std::string& label) {
  announce(label.empty() ? "badge none" : "badge " + label);
}

// The lifecycle line for the end of the run; nothing stands for "terminated by other means".
std::string_view exit_word(std::optional<ShimEnd> end) {
  if (!end) return "exit terminated";
  switch (*end) {
    case ShimEnd::kQuit: return "exit quit";
    case ShimEnd::kHostClosed: return "exit host-closed";
    case ShimEnd::kReadFailed: return "exit read-failed";
    case ShimEnd::kOverflow: return "exit overflow";
    case ShimEnd::kNone: break;
  }
  return "exit read-failed";
}

// The macOS shell hands activation back to the host here; the stand-in has no other
// application to yield to.
void relay_activate(int sock, const perchlet::ShimClock& clock, double& last_relay_at) {
  if (!perchlet::ShimActivationDue(clock.now_seconds(), last_relay_at)) {
    announce("activate debounced");
    return;
  }
  perchlet::ShimSend(sock, "activate");
  announce("activate");
}

// Runs until the host ends the link (the reason is returned) or the application is
// terminated by other means (nothing is returned), the one ending that tells the host "close".
std::optional<ShimEnd> run_shim(int sock, int wakeup, const perchlet::ShimClock& clock) {
  perchlet::ShimReceiveBuffer buffer;
  double last_relay_at = 0;
  for (;;) {
    pollfd watched[2] = {{sock, POLLIN, 0}, {wakeup, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return ShimEnd::kReadFailed;
    }
    if (watched[1].revents != 0) {
      const perchlet::standin::PendingSignals pending = perchlet::standin::take_pending_signals();
      for (int count = 0; count < pending.activations; ++count) {
        relay_activate(sock, clock, last_relay_at);
      }
      if (pending.terminate) return std::nullopt;
    }
    if (watched[0].revents != 0) {
      const perchlet::HostInput input = perchlet::read_host_input(sock, buffer);
      for (const std::string& label : input.badge_labels) show_badge(label);
      if (input.end != ShimEnd::kNone) return input.end;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  // Watched before anything else, as the macOS shell arms its signal sources before the
  // application runs: a termination that comes while the shim connects is kept for the loop.
  const int wakeup = perchlet::standin::install_signal_wakeup();
  const perchlet::SystemShimClock clock{};
  const perchlet::ShimStart start = perchlet::start_shim(
      perchlet::read_shim_arguments(argc, const_cast<const char* const*>(argv)), clock);
  if (start.fd < 0) {
    perchlet::write_all(STDERR_FILENO, start.log_message + "\n");
    return start.exit_status;
  }
  announce("connected");
  // Without a wake-up pipe no application event can be seen: end as if terminated.
  const std::optional<ShimEnd> end =
      wakeup < 0 ? std::nullopt : run_shim(start.fd, wakeup, clock);
  if (!end) perchlet::ShimSend(start.fd, "close");
  announce(exit_word(end));
  close(start.fd);
  return 0;
}
