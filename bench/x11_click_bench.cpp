// quillfern on a real X11 desktop (a private Xvfb with openbox and our GTK application),
// through its pipes as a host speaks to it: a guarded click (capture_begin, frame_bind, act,
// each desktop reading and check included) next to the same click by
// `xdotool mousemove X Y click 1` on the same display, which checks nothing; and the idle
// round trip of a request that touches nothing (cancel).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "x11_support/quillfern_session.h"
#include "x11_support/target_app.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using qf::test::x11::PrivateDesktop;
using qf::test::x11::QuillfernSession;
using qf::test::x11::TargetApp;

// main sets both pointers before RunSpecifiedBenchmarks and destroys their objects afterwards, so
// they are valid only while the benchmarks run.
PrivateDesktop* g_desktop = nullptr;
TargetApp* g_app = nullptr;

// The rectangle the test application reports for its "button"; value() takes it as present.
qf::test::x11::Rectangle button() { return g_app->place("button").value(); }

void BM_X11GuardedClick(benchmark::State& state) {
  QuillfernSession quillfern(*g_desktop);
  // An empty code means the session is open; any other code skips this benchmark.
  if (QuillfernSession::code_of(quillfern.greet_and_open()) != "") {
    state.SkipWithError("open failed");
    return;
  }
  // The target is read once, so every iteration clicks the same centre.
  const auto target = button();
  for (auto _ : state) {
    // Each iteration makes a fresh capture and binding, so the act carries the generation of the
    // topology just captured; all three requests are inside the timing.
    json captured = quillfern.request({{"op", "capture_begin"}});
    const json& topology = captured["result"]["snapshot"]["topology"];
    quillfern.request({{"op", "frame_bind"},
                       {"capture_token", captured["result"]["capture_token"]},
                       {"binding_id", "b"},
                       {"image", {{"width", 1280}, {"height", 1024}}},
                       {"display", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 1024}}},
                       {"topology_generation", topology["generation"]}});
    // Coordinates are fractions of the 1280 x 1024 display: a centre at (640, 512) gives 0.5 and
    // 0.5.
    json acted = quillfern.request({{"op", "act"},
                                    {"binding_id", "b"},
                                    {"topology_generation", topology["generation"]},
                                    {"x", target.center_x() / 1280.0},
                                    {"y", target.center_y() / 1024.0},
                                    {"action", {{"kind", "click"}, {"button", "left"}}}});
    // The check and the draining of the application's output lines are kept out of the timing.
    state.PauseTiming();
    if (acted["result"]["committed"] != true) {
      state.SkipWithError(("not committed: " + acted.dump()).c_str());
      break;
    }
    g_app->process().drain_lines();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_X11GuardedClick)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_XdotoolClick(benchmark::State& state) {
  const auto target = button();
  for (auto _ : state) {
    // A new xdotool process per click, so its start and exit are timed along with the click; the
    // wait is bounded at 10 s.
    auto xdotool = g_desktop->launch({"xdotool", "mousemove", std::to_string(target.center_x()),
                                      std::to_string(target.center_y()), "click", "1"},
                                     false);
    xdotool->wait_exit(10s);
    state.PauseTiming();
    g_app->process().drain_lines();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_XdotoolClick)->UseRealTime()->Unit(benchmark::kMillisecond);

// The result of greet_and_open is not checked here; each cancel's round trip is timed in real
// time.
void BM_X11IdleRoundTrip(benchmark::State& state) {
  QuillfernSession quillfern(*g_desktop);
  quillfern.greet_and_open();
  for (auto _ : state) {
    json answer = quillfern.request({{"op", "cancel"}});
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_X11IdleRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// benchmark::Initialize runs first so it takes its own flags out of argv. The application is
// destroyed before the desktop stops, and a nonzero result from stop makes the exit status 1.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PrivateDesktop desktop;
  if (!desktop.start()) {
    std::fprintf(stderr, "the private desktop did not start: %s\n", desktop.why().c_str());
    return 1;
  }
  auto app = std::make_unique<TargetApp>(desktop, 200, 150);
  if (!app->ok()) {
    std::fprintf(stderr, "the test application did not come up\n");
    return 1;
  }
  g_desktop = &desktop;
  g_app = app.get();
  benchmark::RunSpecifiedBenchmarks();
  app.reset();
  return desktop.stop() == 0 ? 0 : 1;
}
