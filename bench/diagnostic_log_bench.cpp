// What the diagnostic log costs a request: the same requests with the log off (no sink: every
// entry point returns at its first test) and on (a line built and appended to a file, with
// the refusal's detail built where a check refuses). A committed click and a refused one on
// the stand-in's pointer desktop, and a cheap request whose cost is mostly the log itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "diagnostics/diagnostic_log.h"
#include "protocol/request_decoder.h"
#include "session/dispatch.h"
#include "session/session.h"
#include "standin/desktop.h"
#include "support/pointer_desktop.h"
#include "support/quillfern_process.h"

namespace {

nlohmann::json run(qf::Session& session, const std::string& line) {
  const auto request = qf::decode_request(line);
  if (!request) return nullptr;
  return qf::dispatch(session, *request).value;
}

// The log on for as long as it lives, into a scratch file (rotating at its usual size).
class LogOn {
 public:
  LogOn() : sink_(qf::test::make_scratch_dir() + "/bench.log") {
    qf::install_diagnostic_log(&sink_);
  }
  ~LogOn() { qf::install_diagnostic_log(nullptr); }

 private:
  qf::LogSink sink_;
};

std::unique_ptr<LogOn> log_if(bool on) { return on ? std::make_unique<LogOn>() : nullptr; }

// One act click at (x, y) of the 1440 x 900 display, capture and binding made outside the
// timing: at the middle it commits over Notes; at (1000, 750) it is refused as a window
// behind the foreground, and the refusal's detail is built when the log is on.
void act_click(benchmark::State& state, double x, double y, bool log_on) {
  standin::reset_desktop();
  standin::load_desktop_json(qf::test::pointer_desktop());
  qf::Session session(500, timespec{0, 0}, {1, 2});
  run(session, R"({"op":"hello","id":1,"protocol":1})");
  run(session, R"({"op":"open","id":2})");
  const auto log = log_if(log_on);
  const std::string act = R"({"op":"act","id":5,"binding_id":"b","topology_generation":0,"x":)" +
                          std::to_string(x / 1439) + R"(,"y":)" + std::to_string(y / 899) +
                          R"(,"action":{"kind":"click","button":"left"}})";
  for (auto _ : state) {
    state.PauseTiming();
    standin::clear_posted_events();
    const nlohmann::json captured = run(session, R"({"op":"capture_begin","id":3})");
    const std::string token = captured["result"]["capture_token"];
    run(session, R"({"op":"frame_bind","id":4,"capture_token":")" + token +
                     R"(","binding_id":"b","image":{"width":1440,"height":900},)"
                     R"("display":{"x":0,"y":0,"width":1440,"height":900},"topology_generation":0})");
    state.ResumeTiming();
    benchmark::DoNotOptimize(run(session, act));
  }
}

void BM_CommittedClick(benchmark::State& state) { act_click(state, 720, 450, state.range(0)); }
BENCHMARK(BM_CommittedClick)->ArgName("log")->Arg(0)->Arg(1);

void BM_RefusedClick(benchmark::State& state) { act_click(state, 1000, 750, state.range(0)); }
BENCHMARK(BM_RefusedClick)->ArgName("log")->Arg(0)->Arg(1);

// A request that touches nothing: decode, dispatch and encode, and the line when on.
void BM_Cancel(benchmark::State& state) {
  qf::Session session(4242, timespec{0, 0}, {1, 2});
  session.hello_done = true;
  const auto log = log_if(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(run(session, R"({"op":"cancel","id":7})"));
}
BENCHMARK(BM_Cancel)->ArgName("log")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
