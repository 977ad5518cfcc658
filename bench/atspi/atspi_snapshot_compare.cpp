// The AT-SPI snapshot against a per-node walk with python3-pyatspi, side by side in one run,
// on gtk3-widget-factory on a private desktop: the snapshot's time and its round trips per node
// (counted where the calls go out, as the diagnostic log's round_trips), and the walk's time
// reading the same attributes of the same showing nodes. Prints the medians.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/request_counters.h"
#include "platform/atspi/snapshot.h"
#include "support/atspi_target.h"
#include "x11_support/private_desktop.h"

namespace {

using namespace std::chrono_literals;
using qf::test::atspi::RunningApp;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  qf::test::x11::PrivateDesktop desktop;
  if (!desktop.start()) {
    std::fprintf(stderr, "no desktop: %s\n", desktop.why().c_str());
    return 1;
  }
  std::optional<RunningApp> app = qf::test::atspi::start_app(desktop, {"gtk3-widget-factory"}, "");
  if (!app) return 1;
  auto engine = qf::test::atspi::open_engine();
  if (!engine || !qf::test::atspi::wait_registered(*engine, app->process->pid())) return 1;
  // Warm: the first snapshot registers the listener the cache needs.
  if (!qf::atspi::take_snapshot(*engine, app->key(), {}).ok()) return 1;

  std::vector<double> times, trips_per_node;
  uint32_t nodes = 0;
  for (int i = 0; i < runs; ++i) {
    const uint64_t trips_before = qf::request_counters().round_trips;
    const auto start = std::chrono::steady_clock::now();
    qf::Result<qf::TreeSnapshot> snapshot = qf::atspi::take_snapshot(*engine, app->key(), {});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!snapshot.ok()) return 1;
    const uint64_t trips = qf::request_counters().round_trips - trips_before;
    nodes = snapshot->node_count;
    times.push_back(ms);
    trips_per_node.push_back(static_cast<double>(trips) / std::max<uint32_t>(1, nodes));
  }

  const std::string command = std::string("/usr/bin/python3 ") + QF_PYATSPI_WALK + " " +
                              std::to_string(app->process->pid()) + " " + std::to_string(runs);
  std::vector<double> walk_times;
  int walked = 0;
  if (FILE* walk = popen(command.c_str(), "r")) {
    double seconds = 0;
    while (std::fscanf(walk, "%lf %d", &seconds, &walked) == 2) walk_times.push_back(seconds * 1000);
    pclose(walk);
  }
  std::printf("gtk3-widget-factory, %d runs each, medians\n", runs);
  std::printf("  quillfern snapshot : %8.2f ms, %u nodes in the tree, %.2f round trips per node\n",
              median(times), nodes, median(trips_per_node));
  std::printf("  pyatspi walk       : %8.2f ms, %d nodes visited\n", median(walk_times), walked);
  if (!walk_times.empty() && median(times) > 0) {
    std::printf("  snapshot is %.1fx faster\n", median(walk_times) / median(times));
  }
  // The engine's own display connection ends before the display does.
  engine.reset();
  desktop.stop();
  return 0;
}
