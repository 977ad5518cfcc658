// LogSink: the file behind --log-file. It appends whole lines to one file that only the user
// can read, never blocks and never fails the caller: a line that cannot be written is counted
// as lost, and the next line that can be written is preceded by one note saying how many were
// lost. When a line would take the file past its size limit, the file is moved aside to
// PATH.1 (replacing an older one) and a fresh file is started, so the log never holds more
// than about twice the limit on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qf {

inline constexpr uint64_t kLogRotateBytes = 8u << 20;

class LogSink {
 public:
  // Opens `path` for appending (created with mode 0600, close-on-exec, non-blocking). A file
  // that cannot be opened leaves the sink closed: every line is then lost, silently.
  explicit LogSink(std::string path, uint64_t rotate_bytes = kLogRotateBytes);
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  bool is_open() const { return fd_ != -1; }
  // Appends `line` and a "\n" in one write. Never reports a failure: see lost_lines().
  void write_line(std::string_view line);
  // Lines not yet accounted for by a written note.
  uint64_t lost_lines() const { return lost_; }

 private:
  bool open_file();
  bool append(std::string_view bytes);
  void rotate();

  std::string path_;
  uint64_t rotate_bytes_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t lost_ = 0;
};

}  // namespace qf
