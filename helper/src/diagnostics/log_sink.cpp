#include "diagnostics/log_sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

namespace qf {

LogSink::LogSink(std::string path, uint64_t rotate_bytes)
    : path_(std::move(path)), rotate_bytes_(rotate_bytes) {
  open_file();
}

LogSink::~LogSink() {
  if (fd_ != -1) ::close(fd_);
}

namespace {

// The file may be written: a regular file of the effective user, not linked elsewhere, that
// nobody else may read or write.
bool is_private_file(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
         (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

bool LogSink::open_file() {
  // Non-blocking, so that nothing the path turns out to be holds up a request; no symbolic
  // link followed, so that nobody can point the log at another file.
  const int fd =
      ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
  if (fd == -1) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !is_private_file(info) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  return true;
}

bool LogSink::append(std::string_view bytes) {
  ssize_t written = -1;
  do {
    written = ::write(fd_, bytes.data(), bytes.size());
  } while (written == -1 && errno == EINTR);
  if (written > 0) size_ += static_cast<uint64_t>(written);
  if (written == static_cast<ssize_t>(bytes.size())) return true;
  // A torn line (the disk filled up mid-line) is ended where it broke off, so that the lines
  // after it still start on lines of their own.
  if (written > 0 && ::write(fd_, "\n", 1) == 1) size_ += 1;
  return false;
}

void LogSink::rotate() {
  const std::string aside = path_ + ".1";
  (void)std::rename(path_.c_str(), aside.c_str());
  // Closed only once moved aside: until then the lock keeps another writer off the path.
  ::close(fd_);
  fd_ = -1;
  if (open_file() && first_line_) {
    const std::string first = first_line_() + '\n';
    (void)append(first);
  }
}

void LogSink::write_line(std::string_view line) {
  std::string bytes;
  if (lost_ > 0) {
    bytes = nlohmann::json{{"event", "lines_lost"}, {"lost", lost_}}.dump();
    bytes += '\n';
  }
  bytes.append(line);
  bytes += '\n';
  if (fd_ != -1 && size_ > 0 && size_ + bytes.size() > rotate_bytes_) rotate();
  if (fd_ == -1 || !append(bytes)) {
    lost_ += 1;
    return;
  }
  lost_ = 0;
}

}  // namespace qf
