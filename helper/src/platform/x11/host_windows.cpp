// The host's windows on X11: the shown managed windows whose process is on the host's side.
#include <algorithm>

#include "platform/desktop_state.h"
#include "platform/host_side.h"
#include "platform/x11/connection.h"
#include "platform/x11/windows.h"

namespace qf {

Result<std::vector<uint64_t>> host_window_numbers(const HostIdentity& host) {
  auto display = x11::connection();
  QF_TRY(display);
  auto clients = x11::client_windows(*display);
  QF_TRY(clients);
  std::vector<uint64_t> numbers;
  for (const x11::ClientWindow& client : *clients) {
    if (client.shown && client.pid && descends_from_host(host, *client.pid)) {
      numbers.push_back(client.id);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace qf
