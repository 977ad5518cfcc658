// The AT-SPI snapshot against a per-node walk with python3-pyatspi, side by side in one run,
// on gtk3-widget-factory on a private desktop: the snapshot's time and its round trips per node
// (counted where the calls go out, as the diagnostic log's round_trips) per node of the
// snapshot and per node of the window the walk visits, and the walk's time reading the same
// attributes of the same showing nodes. Prints the medians.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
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

double lowest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double highest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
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

  // The walker starts once and walks on request, so that each of its walks runs right after a
  // snapshot: the two share whatever the machine and the application are doing at the time.
  std::unique_ptr<qf::test::x11::SpawnedProcess> walker = desktop.launch(
      {"/usr/bin/python3", QF_PYATSPI_WALK, std::to_string(app->process->pid())}, true, true);
  if (!walker->wait_for_line("ready", 10s)) {
    std::fprintf(stderr, "the pyatspi walk did not start\n");
    return 1;
  }

  std::vector<double> times, walk_times, trips_per_node, trips_per_walked_node;
  uint32_t nodes = 0;
  int walked = 0;
  // Each is timed after a pause in which the application settles: what one leaves behind
  // (events of the objects it made the application create) must not be charged to the other.
  const auto settle = [] { std::this_thread::sleep_for(150ms); };
  for (int i = 0; i < runs; ++i) {
    settle();
    const uint64_t trips_before = qf::request_counters().round_trips;
    const auto start = std::chrono::steady_clock::now();
    qf::Result<qf::TreeSnapshot> snapshot = qf::atspi::take_snapshot(*engine, app->key(), {});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    if (!snapshot.ok()) return 1;
    const uint64_t trips = qf::request_counters().round_trips - trips_before;
    nodes = snapshot->node_count;
    times.push_back(ms);

    double seconds = 0;
    settle();
    if (!walker->write_input("walk\n")) return 1;
    const std::optional<std::string> line = walker->read_line(30s);
    if (!line || std::sscanf(line->c_str(), "%lf %d", &seconds, &walked) != 2) return 1;
    walk_times.push_back(seconds * 1000);
    trips_per_node.push_back(static_cast<double>(trips) / std::max<uint32_t>(1, nodes));
    trips_per_walked_node.push_back(static_cast<double>(trips) / std::max(1, walked));
  }
  walker->close_input();

  std::printf("gtk3-widget-factory, %d runs each, one after the other, medians\n", runs);
  std::printf("  quillfern snapshot : %8.2f ms (%.2f to %.2f), %u nodes in the snapshot, "
              "%.2f round trips per snapshot node, %.2f per node walked\n",
              median(times), lowest(times), highest(times), nodes, median(trips_per_node),
              median(trips_per_walked_node));
  std::printf("  pyatspi walk       : %8.2f ms (%.2f to %.2f), %d nodes walked\n",
              median(walk_times), lowest(walk_times), highest(walk_times), walked);
  if (median(times) > 0) {
    std::printf("  snapshot is %.1fx faster\n", median(walk_times) / median(times));
  }
  // The engine's own display connection ends before the display does.
  engine.reset();
  desktop.stop();
  return 0;
}
