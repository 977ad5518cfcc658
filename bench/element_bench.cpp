// The cost of element text reading and typing against the stand-in. Reading: the text of a
// 20000-element subtree (sections of headings, buttons, table rows and inline runs), with
// the elements charged, the accessibility calls and round trips per element, what those
// round trips would cost at 50 µs each, and elements per second. Typing:
// a 4096-byte text; the events it becomes, their rate on the virtual clock (the 12 ms pacing
// is all of it) and our own cost per event, which is the wall time per call over its events
// since the pauses cost no real time on the virtual clock.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/macos/keyboard.h"
#include "platform/macos_ax/text_reading.h"
#include "standin/desktop.h"
#include "support/element_desktop.h"

namespace {

using nlohmann::json;

json with(json element, json children) {
  element["children"] = std::move(children);
  return element;
}
json text(const std::string& value) { return {{"role", "AXStaticText"}, {"value", value}}; }

// One section: 12 elements and four short lines, so that the 20000 elements fit the largest
// byte budget and the element budget is what ends the read.
// A letter and a number. (Built with append: GCC 12 at -O2 warns falsely on label('H', n).)
std::string label(char letter, const std::string& number) {
  std::string out(1, letter);
  out.append(number);
  return out;
}

json section(int i) {
  const std::string n = std::to_string(i);
  return with({{"role", "AXGroup"}},
              {text(label('H', n)),
               {{"role", "AXButton"}, {"title", label('B', n)}, {"actions", {"AXPress"}}},
               with({{"role", "AXRow"}},
                    {with({{"role", "AXCell"}}, {text(label('N', n))}),
                     with({{"role", "AXCell"}}, {text(label('S', n))})}),
               with({{"role", "AXGroup"}}, {text("R"), text(n), text("E")})});
}

// The window and 19999 elements below it: 40 blocks of 41 or 42 sections, and the rest as
// static texts at the top, so that no element has thousands of siblings.
json big_window_children(int& elements) {
  json blocks = json::array();
  elements = 1;  // the window
  int next = 0;
  for (int b = 0; b < 40; ++b) {
    json sections = json::array();
    const int count = b < 23 ? 42 : 41;
    for (int s = 0; s < count; ++s) sections.push_back(section(next++));
    elements += 1 + count * 12;
    blocks.push_back(with({{"role", "AXGroup"}, {"title", label('K', std::to_string(b))}}, sections));
  }
  json children = json::array();
  while (elements < 20000) {
    children.push_back(text(label('T', std::to_string(elements))));
    ++elements;
  }
  for (json& block : blocks) children.push_back(std::move(block));
  return children;
}

void BM_ReadText20000Elements(benchmark::State& state) {
  standin::reset_desktop();
  int elements = 0;
  standin::load_desktop_json(qf::test::element_desktop(big_window_children(elements)));
  qf::NodeLocator window = qf::test::locator({}, "AXWindow", "Notes");
  window.subrole = "AXStandardWindow";

  uint64_t ax_calls = 0;
  uint64_t round_trips = 0;
  uint32_t visited = 0;
  bool truncated = false;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const uint64_t before = standin::call_counts().ax_calls;
    const uint64_t trips_before = standin::call_counts().ax_round_trips;
    const qf::Result<qf::TextRead> read =
        qf::read_element_text(qf::test::element_host(), qf::test::notes_window(), window, 65536);
    if (!read.ok()) {
      state.SkipWithError("the read failed");
      break;
    }
    ax_calls += standin::call_counts().ax_calls - before;
    round_trips += standin::call_counts().ax_round_trips - trips_before;
    visited = read->nodes_visited;
    truncated = read->truncated;
    bytes = read->text.size();
  }
  state.counters["elements"] = elements;
  state.counters["nodes_visited"] = visited;
  state.counters["truncated"] = truncated;
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.counters["ax_calls_per_element"] =
      benchmark::Counter(static_cast<double>(ax_calls) / visited, benchmark::Counter::kAvgIterations);
  state.counters["round_trips_per_element"] = benchmark::Counter(
      static_cast<double>(round_trips) / visited, benchmark::Counter::kAvgIterations);
  state.counters["round_trip_s_at_50us"] = benchmark::Counter(
      static_cast<double>(round_trips) * 50e-6, benchmark::Counter::kAvgIterations);
  state.counters["elements_per_second"] =
      benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kIsIterationInvariantRate);
  standin::reset_desktop();
}
BENCHMARK(BM_ReadText20000Elements)->Unit(benchmark::kMillisecond);

// 4096 bytes: words, a tab or a line feed now and then, and some characters of two, three
// and four bytes.
std::string text_4096() {
  const std::string pieces[] = {"Groceries ", "for\t", "Sunday\n", "café ", "naïve ", "日本 ", "😀 ", "plain words "};
  std::string out;
  for (std::size_t i = 0; out.size() < 4096; ++i) {
    const std::string& piece = pieces[i % std::size(pieces)];
    if (out.size() + piece.size() > 4096) {
      out.append(4096 - out.size(), 'x');
    } else {
      out.append(piece);
    }
  }
  return out;
}

void BM_Type4096Bytes(benchmark::State& state) {
  standin::reset_desktop();
  standin::load_desktop_json(qf::test::element_desktop(json::array()));
  const std::string typed = text_4096();
  uint64_t events = 0, virtual_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    standin::clear_posted_events();
    const uint64_t clock_before = standin::clock_offset_ns();
    const uint64_t events_before = standin::call_counts().events_posted;
    state.ResumeTiming();

    qf::HeldKeys held;
    const qf::Status typed_ok =
        qf::type_text(held, qf::test::element_host(), qf::test::kNotesPid, typed);

    state.PauseTiming();
    if (!typed_ok.ok()) {
      state.SkipWithError("typing failed");
      break;
    }
    events += standin::call_counts().events_posted - events_before;
    virtual_ns += standin::clock_offset_ns() - clock_before;
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["events"] = static_cast<double>(events) / iterations;
  state.counters["virtual_ms"] = static_cast<double>(virtual_ns) / iterations / 1e6;
  state.counters["events_per_virtual_second"] =
      virtual_ns == 0 ? 0 : static_cast<double>(events) / (static_cast<double>(virtual_ns) / 1e9);
  // Wall time of the call per event: our own cost plus the stand-in's.
  state.counters["own_time_per_event"] = benchmark::Counter(
      static_cast<double>(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  standin::reset_desktop();
}
BENCHMARK(BM_Type4096Bytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
