// HostIdentity: the host process as the session knows it once opened. A process is the host,
// or descends from it, only when both the pid and the start time match somewhere along its
// parent chain; a reused pid never matches.
#pragma once

#include <cstdint>

namespace qf {

struct HostIdentity {
  int32_t pid = 0;
  uint64_t start_us = 0;  // pbi_start_tvsec * 1000000 + pbi_start_tvusec
  bool operator==(const HostIdentity&) const = default;
};

}  // namespace qf
