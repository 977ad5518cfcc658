// The cost of the pointer road against the stand-in's demo desktop: one committed act click
// (capture and binding made outside the timing), and the queries it repeats. Counters give
// the platform reads per click: window-list copies, display-list calls, process-table reads
// and host-ancestry walks, so the cost model stays visible.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/macos/system_state.h"
#include "protocol/request_decoder.h"
#include "session/dispatch.h"
#include "session/session.h"
#include "standin/desktop.h"
#include "support/pointer_desktop.h"

namespace {

using standin::call_counts;

nlohmann::json run(qf::Session& session, const std::string& line) {
  const auto request = qf::decode_request(line);
  if (!request) return nullptr;
  return qf::dispatch(session, *request).value;
}

qf::Session open_session_on(const nlohmann::json& desktop) {
  standin::reset_desktop();
  standin::load_desktop_json(desktop);
  qf::Session session(500, timespec{0, 0}, {1, 2});
  run(session, R"({"op":"hello","id":1,"protocol":1})");
  run(session, R"({"op":"open","id":2})");
  return session;
}

qf::Session open_demo_session() { return open_session_on(standin::demo_desktop_json()); }

// Host-ancestry walks are not counted by the platform; on both desktops each walk costs a
// known number of process-table reads: one for the host itself, two for any other process
// (the process, then pid 1). A click walks the owners of the four on-screen windows once per
// host-window listing (three listings) and the Notes pid twice per target check (six checks).
constexpr double kWalksPerClick = 3 * 4 + 6 * 2;

// One committed left click at the middle of the display, over Notes (window 41).
void act_click(benchmark::State& state, qf::Session session) {
  const std::string act =
      R"({"op":"act","id":5,"binding_id":"b","topology_generation":0,"x":0.5,"y":0.5,)"
      R"("action":{"kind":"click","button":"left"}})";
  uint64_t window_lists = 0, display_lists = 0, process_reads = 0, events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    standin::clear_posted_events();
    const nlohmann::json captured = run(session, R"({"op":"capture_begin","id":3})");
    const std::string token = captured["result"]["capture_token"];
    run(session, R"({"op":"frame_bind","id":4,"capture_token":")" + token +
                     R"(","binding_id":"b","image":{"width":1440,"height":900},)"
                     R"("display":{"x":0,"y":0,"width":1440,"height":900},"topology_generation":0})");
    const standin::CallCounts before = call_counts();
    state.ResumeTiming();

    const nlohmann::json response = run(session, act);

    state.PauseTiming();
    if (!response.value("ok", false)) {
      state.SkipWithError("the click was not committed");
      break;
    }
    window_lists += call_counts().window_list - before.window_list;
    display_lists += call_counts().display_list - before.display_list;
    process_reads += call_counts().proc_pidinfo - before.proc_pidinfo;
    events += call_counts().events_posted - before.events_posted;
    state.ResumeTiming();
  }
  const auto per_click = [&](uint64_t total) {
    return benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
  };
  state.counters["window_lists"] = per_click(window_lists);
  state.counters["display_lists"] = per_click(display_lists);
  state.counters["process_reads"] = per_click(process_reads);
  state.counters["events"] = per_click(events);
  state.counters["ancestry_walks"] = kWalksPerClick;
}
// The demo desktop does not list pid 1: every walk through it reads the live /proc.
void BM_ActClick(benchmark::State& state) { act_click(state, open_demo_session()); }
BENCHMARK(BM_ActClick)->Unit(benchmark::kMicrosecond);

// The same click with every process in the simulated table: the product's own cost.
void BM_ActClickListedProcesses(benchmark::State& state) {
  act_click(state, open_session_on(qf::test::pointer_desktop()));
}
BENCHMARK(BM_ActClickListedProcesses)->Unit(benchmark::kMicrosecond);

void BM_DesktopTopology(benchmark::State& state) {
  open_demo_session();
  for (auto _ : state) benchmark::DoNotOptimize(qf::desktop_topology());
}
BENCHMARK(BM_DesktopTopology);

void BM_ForegroundWindow(benchmark::State& state) {
  open_demo_session();
  for (auto _ : state) benchmark::DoNotOptimize(qf::foreground_window());
}
BENCHMARK(BM_ForegroundWindow);

void BM_HostWindowNumbers(benchmark::State& state) {
  open_demo_session();
  const qf::HostIdentity host{500, 1700000000000000};
  for (auto _ : state) benchmark::DoNotOptimize(qf::host_window_numbers(host));
}
BENCHMARK(BM_HostWindowNumbers);

}  // namespace

BENCHMARK_MAIN();
