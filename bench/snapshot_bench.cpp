// A snapshot of a 4000-node window through the stand-in, with the serialization of its tree:
// our own time per node, accessibility calls and round trips per node, and what those round
// trips would cost at 50 µs each, about what a promptly answering application on a Mac takes. The window holds 43 lists of 92 buttons
// (1 + 43 + 43 * 92 = 4000 nodes, the largest tree a snapshot may keep). The buttons carry no
// texts: at 512 bytes per node the size estimate leaves about 8 KB of text for the whole tree,
// so a window of titled elements reaches the size budget before 4000 nodes.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/macos_ax/snapshot.h"
#include "standin/desktop.h"

namespace {

using nlohmann::json;

constexpr int kLists = 43;
constexpr int kButtonsPerList = 92;
constexpr double kNodes = 1 + kLists + kLists * kButtonsPerList;
constexpr double kRoundTripSeconds = 50e-6;

json big_window_desktop() {
  json lists = json::array();
  for (int i = 0; i < kLists; ++i) {
    json buttons = json::array();
    for (int j = 0; j < kButtonsPerList; ++j) {
      buttons.push_back({{"role", "AXButton"},
                         {"frame", {100 + j, 80 + i * 10, 40, 10}},
                         {"enabled", true},
                         {"actions", {"AXPress"}}});
    }
    lists.push_back({{"role", "AXList"}, {"frame", {100, 80 + i * 10, 800, 10}}, {"children", buttons}});
  }
  return {{"displays", {{{"id", 1}, {"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}}},
          {"processes", {{{"pid", 500}, {"ppid", 1}, {"start_us", 1}},
                         {{"pid", 600}, {"ppid", 1}, {"start_us", 2}}}},
          {"windows", {{{"number", 41}, {"pid", 600}, {"x", 100}, {"y", 80}, {"width", 800},
                        {"height", 600}}}},
          {"apps", {{{"pid", 600},
                     {"title", "Big"},
                     {"windows", {{{"number", 41},
                                   {"element", {{"role", "AXWindow"},
                                                {"title", "Big"},
                                                {"frame", {100, 80, 800, 600}},
                                                {"children", lists}}}}}}}}}};
}

void BM_SnapshotOf4000Nodes(benchmark::State& state) {
  standin::reset_desktop();
  standin::load_desktop_json(big_window_desktop());
  const qf::HostIdentity host{500, 1};
  const qf::SnapshotLimits limits{4000, 48, true};
  const uint64_t calls_before = standin::call_counts().ax_calls;
  const uint64_t trips_before = standin::call_counts().ax_round_trips;
  std::size_t bytes = 0;
  for (auto _ : state) {
    qf::Result<qf::TreeSnapshot> snapshot = qf::take_snapshot(host, qf::WindowKey{600, 41}, limits);
    if (!snapshot.ok() || snapshot->node_count != kNodes || snapshot->truncated) {
      state.SkipWithError("the snapshot did not keep the whole window");
      break;
    }
    const std::string text = qf::tree_json(*snapshot).dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  const double calls = static_cast<double>(standin::call_counts().ax_calls - calls_before);
  const double trips =
      static_cast<double>(standin::call_counts().ax_round_trips - trips_before);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["time_per_node"] =
      benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
  state.counters["ax_calls_per_node"] = calls / iterations / kNodes;
  state.counters["round_trips_per_node"] = trips / iterations / kNodes;
  state.counters["round_trip_s_at_50us"] = trips / iterations * kRoundTripSeconds;
  state.counters["tree_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotOf4000Nodes)->Unit(benchmark::kMillisecond);

// The serialization alone, to tell the walk's share from the tree text's.
void BM_TreeTextOf4000Nodes(benchmark::State& state) {
  standin::reset_desktop();
  standin::load_desktop_json(big_window_desktop());
  qf::Result<qf::TreeSnapshot> snapshot =
      qf::take_snapshot(qf::HostIdentity{500, 1}, qf::WindowKey{600, 41}, {4000, 48, true});
  if (!snapshot.ok()) {
    state.SkipWithError("no snapshot");
    return;
  }
  for (auto _ : state) {
    const std::string text = qf::tree_json(*snapshot).dump();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["time_per_node"] = benchmark::Counter(
      kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TreeTextOf4000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
