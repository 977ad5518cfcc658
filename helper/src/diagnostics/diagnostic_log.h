// The diagnostic log of quillfern, written only when --log-file names a file: one JSON object
// a line saying how the process started and ended and, for every request, its outcome, how
// long it took, how many accessibility round trips and posted events it cost, which check
// refused it and what differed (refusal.h), and which applications were skipped as hung.
// Lines carry numbers, pids, codes and names of this protocol; never text of another
// application, text or keys from the host, or image data.
//
// Off (no sink installed), every entry point returns at its first test. The log never changes
// a response or how the process ends; a file that cannot be written only loses lines
// (log_sink.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "diagnostics/log_sink.h"
#include "diagnostics/request_counters.h"
#include "protocol/error_code.h"

namespace qf {

// How the process ended, as the exit line tells it.
enum class ProcessEnd { end_of_input, input_error, output_error, closed, signal, parent_gone };

// The sink for the rest of the process; nullptr turns the log off.
void install_diagnostic_log(LogSink* sink);
bool diagnostic_log_on();

void log_start(uint32_t host_pid);
void log_exit(ProcessEnd end);
// The stand-in desktop of a Linux build refused its desktop file: which file, and why.
void log_desktop_refused(std::string_view file, std::string_view reason);
// A frame that never became a request: its line has no id and no op.
void log_frame_error(ErrorCode code);

// One request's line: opened before its handler runs, written by finish().
class RequestLog {
 public:
  RequestLog(uint64_t id, std::string_view op);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Writes the line; the applications skipped as hung are read from the request's access
  // budget, which must still be in place.
  void finish(std::optional<ErrorCode> error);

 private:
  bool active_ = false;
  uint64_t id_ = 0;
  std::string_view op_;
  timespec started_{};
  RequestCounters counters_at_start_;
};

}  // namespace qf
