/*
 * Builds each event line by hand and appends it by opening, writing once and closing, so no
 * descriptor is kept between calls.
 */
#include "standin_record.h"

#include <fcntl.h>
#include <unistd.h>

namespace tollbeck::standin {
namespace {

void append_line(const std::optional<std::string>& path, const std::string& line) {
  // An unset or empty path means recording is off.
  if (!path || path->empty()) return;
  const int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

}  // namespace

void record_query(const std::optional<std::string>& path, std::uint64_t query,
                  std::chrono::nanoseconds time_limit) {
  // Query 3 with a 2000 ms limit writes {"event":"query","query":3,"timeLimitNs":2000000000}.
  append_line(path, "{\"event\":\"query\",\"query\":" + std::to_string(query) +
                        ",\"timeLimitNs\":" + std::to_string(time_limit.count()) + "}\n");
}

void record_completion(const std::optional<std::string>& path, std::uint64_t query) {
  append_line(path, "{\"event\":\"completion\",\"query\":" + std::to_string(query) + "}\n");
}

}  // namespace tollbeck::standin
