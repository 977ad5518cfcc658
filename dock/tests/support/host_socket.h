// The host's side of the link, for tests: a listening Unix-domain socket in a fresh
// temporary directory, and line reading with a time limit from any descriptor. Time limits
// are generous: they only stop a broken test from hanging, they never measure speed.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace perchlet::testing {

inline constexpr std::chrono::milliseconds kPatience{20000};

// A directory under /tmp removed with everything in it at the end of the test.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A listening socket bound at `path` (any length the system accepts).
class HostListener {
 public:
  explicit HostListener(std::string path);
  ~HostListener();
  HostListener(const HostListener&) = delete;
  HostListener& operator=(const HostListener&) = delete;
  bool listening() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // The next connection, or -1 when none came in time. The caller closes it.
  int accept_one(std::chrono::milliseconds patience = kPatience);

 private:
  std::string path_;
  int fd_ = -1;
};

// Lines read from a descriptor, without their line feeds.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line, or nothing at the end of the stream or when none came in time.
  std::optional<std::string> next(std::chrono::milliseconds patience = kPatience);
  // Everything until the end of the stream, including an unfinished last line.
  std::string rest(std::chrono::milliseconds patience = kPatience);

 private:
  bool fill(std::chrono::milliseconds patience);  // false at end or on time-out
  int fd_;
  std::string buffered_;
  bool ended_ = false;
};

// A connected pair of stream sockets; both ends are closed by the destructor unless taken.
struct SocketPair {
  SocketPair();
  ~SocketPair();
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  int shim = -1;
  int host = -1;
};

// "/tmp/..." padded with directories to exactly `length` bytes, inside `base`.
std::string path_of_length(const std::string& base, std::size_t length);

}  // namespace perchlet::testing
