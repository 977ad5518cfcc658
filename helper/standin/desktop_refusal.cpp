#include "standin/desktop_refusal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace standin {
namespace {

struct Refusal {
  std::string path;
  std::string reason;
};

struct RefusalState {
  DesktopRefusalListener listener = nullptr;
  std::optional<Refusal> last;  // the reason said last, until a file is taken
  bool heard = false;           // whether a listener was given `last`
};

RefusalState& state() {
  static RefusalState refusals;
  return refusals;
}

std::string refusal_file(const std::string& path) { return path + ".refused"; }

// Written beside and renamed over, so that a reader sees the whole reason or the previous one.
// A folder that cannot be written loses the file: the listener still hears the reason.
void write_refusal_file(const std::string& path, const std::string& reason) {
  const std::string target = refusal_file(path);
  const std::string next = target + ".next";
  const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string line = reason + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written || std::rename(next.c_str(), target.c_str()) != 0) ::unlink(next.c_str());
}

}  // namespace

void set_desktop_refusal_listener(DesktopRefusalListener listener) {
  RefusalState& refusals = state();
  refusals.listener = listener;
  if (listener != nullptr && refusals.last && !refusals.heard) {
    refusals.heard = true;
    listener(refusals.last->path, refusals.last->reason);
  }
}

void desktop_file_refused(const std::string& path, const std::string& reason) {
  RefusalState& refusals = state();
  if (refusals.last && refusals.last->path == path && refusals.last->reason == reason) return;
  refusals.last = Refusal{path, reason};
  refusals.heard = refusals.listener != nullptr;
  write_refusal_file(path, reason);
  if (refusals.listener != nullptr) refusals.listener(path, reason);
}

void desktop_file_taken(const std::string& path) {
  state().last.reset();
  ::unlink(refusal_file(path).c_str());  // an earlier run's reason included
}

}  // namespace standin
