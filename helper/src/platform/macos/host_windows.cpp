// The host's windows on the Mac: the window server's on-screen windows whose owner is on the
// host's side.
#include <map>
#include <set>

#include "platform/host_side.h"
#include "platform/macos/system_state.h"

namespace qf {

Result<std::vector<uint64_t>> host_window_numbers(const HostIdentity& host) {
  auto rows = window_server_rows(true);
  QF_TRY(rows);
  // One walk per owner: its windows share the answer.
  std::map<uint32_t, bool> owner_is_host;
  std::set<uint64_t> numbers;
  for (const WindowServerRow& row : *rows) {
    auto [it, fresh] = owner_is_host.try_emplace(row.owner_pid, false);
    if (fresh) it->second = descends_from_host(host, static_cast<int32_t>(row.owner_pid));
    if (it->second) numbers.insert(row.number);
  }
  return std::vector<uint64_t>(numbers.begin(), numbers.end());
}

}  // namespace qf
