// Session: the one session of the process — the handshake, the open state, the epoch and
// token counters, the single pending capture, frame binding and accessibility tree, and the
// window registry. Handlers change it one request at a time on the single thread; nothing in
// it is shared with signal handlers but the stop flag, which it only reads.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "platform/input.h"
#include "protocol/a11y_tree.h"
#include "protocol/desktop_records.h"
#include "protocol/geometry.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"
#include "windows/window_rows.h"

namespace qf {

struct OpenState {
  HeldButtons held_buttons;
  HostIdentity host;
};

// The last issued, not yet used capture.
struct CaptureRecord {
  std::string token;
  PointerDesktopState recorded_state;
  uint64_t expires_ms = 0;
  uint64_t epoch = 0;
};

// The last snapshot, not yet used by an element operation.
struct TreeRecord {
  std::string token;
  DesktopState recorded_state;
  WindowKey target;  // always the foreground of recorded_state
  std::vector<NodeLocator> locators;
  uint64_t expires_ms = 0;
  uint64_t epoch = 0;
};

inline constexpr uint64_t kCaptureLifetimeMs = 15000;
inline constexpr uint64_t kTreeLifetimeMs = 60000;

uint64_t add_saturating(uint64_t a, uint64_t b);

struct Session {
  Session(uint32_t host_pid, timespec start_instant, std::array<uint64_t, 2> registry_keys);

  // Milliseconds since start_instant on the uptime clock, saturating; the unit of expiry.
  uint64_t now_ms() const;
  // Starts a new interaction: epoch + 1, and the capture, binding and tree are dropped.
  void epoch_step();
  // What a frame error does: the capture, binding and tree are dropped, the epoch stays.
  void drop_interaction();
  // Advances token_counter and builds prefix + counter (16 hex) + "_" + now_ms (16 hex).
  std::string issue_token(std::string_view prefix);
  // A stop signal arrived or the host's process is gone: long work posts nothing more and
  // ends.
  bool stop_requested() const;

  uint32_t host_pid;
  timespec start_instant;
  bool hello_done = false;
  std::optional<OpenState> open;
  // Keys whose key up could not be made; only while open, let up when the open state ends.
  HeldKeys held_keys;
  uint64_t epoch = 0;
  uint64_t token_counter = 0;
  std::optional<CaptureRecord> capture;
  std::optional<FrameBinding> binding;
  std::optional<TreeRecord> tree;
  WindowRegistry window_registry;
  // The accessibility switches that snapshots turned on: on until the open state ends.
  SwitchLedgerHandle switches;
  // The stop flag that the signal handlers set (the one value shared with them), read
  // between the steps of long work; none in tests that never stop.
  const std::atomic<bool>* stop = nullptr;
  // The parent that started the process, looked at with the stop flag: its end stops long
  // work as a stop signal does. 0 in tests that have no such parent.
  pid_t parent_pid = 0;
};

// Asked between the steps of long work (typed runs, wheel steps): after a stop signal or the
// parent's end the request ends there, posting nothing more. Its code never reaches the
// host: the frame loop writes no answer once a stop is requested.
Status not_stopping(const Session& session);

}  // namespace qf
