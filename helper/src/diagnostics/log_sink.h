// LogSink: the file behind --log-file. It appends whole lines to one file that only the user
// can read, never blocks and never fails the caller: a line that cannot be written is counted
// as lost, and the next line that can be written is preceded by one note saying how many were
// lost. When a line would take the file past its size limit, the file is moved aside to
// PATH.1 (replacing an older one) and a fresh file is started, beginning with the sink's
// first line (the process's start line), so the log never holds more than about twice the
// limit on disk and every file says whose it is.
//
// The path may lie in a directory others can write to (the temporary directory), so it is
// trusted only as far as the file itself shows: a symbolic link in its last component is not
// followed (a dangling one is not created through), and the file must be a regular file of
// the effective user, with one link and no permission for group or others; it is created
// 0600. One process at a time writes a log: the file is locked (flock) while open, and a
// second process given the same path logs nothing, since the rotations of two writers would
// throw away each other's lines. Any of these refusals leaves the sink closed, silently, as
// a path that cannot be opened does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qf {

inline constexpr uint64_t kLogRotateBytes = 8u << 20;

class LogSink {
 public:
  // Opens `path` for appending (created with mode 0600, close-on-exec, non-blocking). A file
  // that cannot be opened or is refused (above) leaves the sink closed: every line is then
  // lost, silently.
  explicit LogSink(std::string path, uint64_t rotate_bytes = kLogRotateBytes);
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  bool is_open() const { return fd_ != -1; }
  // Appends `line` and a "\n" in one write. Never reports a failure: see lost_lines().
  void write_line(std::string_view line);
  // Lines not yet accounted for by a written note.
  uint64_t lost_lines() const { return lost_; }
  // The line that begins every file a rotation starts (built when it is needed).
  void set_first_line(std::function<std::string()> line) { first_line_ = std::move(line); }

 private:
  bool open_file();
  bool append(std::string_view bytes);
  void rotate();

  std::string path_;
  uint64_t rotate_bytes_;
  std::function<std::string()> first_line_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t lost_ = 0;
};

}  // namespace qf
