// The host's side of the desktop, the same on every platform: decided from the process table
// (process_info.h), by pid and start time along the parent chain — the host, its descendants
// and the applications that started it — and the ownership checks built on it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

// The host's side: the pid itself or one of at most 128 processes up its parent chain has the
// host's pid and start time, or the pid is an ancestor of the host other than pid 1 (the
// application that started the host owns windows the host must never act on).
bool descends_from_host(const HostIdentity& host, int32_t pid);
// target_not_foreground without a foreground or when the pointer's window is not it;
// host_denied when either window is on the host's side or among `host_windows`.
Status check_pointer_target(const HostIdentity& host, const WindowKey& pointer_window,
                            const std::optional<WindowKey>& foreground,
                            const std::vector<uint64_t>& host_windows);
// Parent, grandparent and great-grandparent, as far as they can be read.
std::vector<int32_t> process_ancestors(int32_t pid);

// A pid of a request as the process table knows pids; larger values name no process.
std::optional<int32_t> process_pid(uint32_t pid);
// process_ancestors of a request's pid; none for a pid that names no process.
std::vector<uint32_t> ancestors_of(uint32_t pid);

}  // namespace qf
