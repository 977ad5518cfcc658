// The cost of the protocol path: decoding, dispatching and encoding cheap requests in
// process, and a request's round trip through the real quillfern process over pipes next to a
// bare echo through the same kind of pipes.
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/request_decoder.h"
#include "session/dispatch.h"
#include "session/response_writer.h"
#include "session/session.h"
#include "support/quillfern_process.h"

namespace {

void decode_dispatch_encode(benchmark::State& state, const std::string& line) {
  qf::Session session(4242, timespec{0, 0}, {1, 2});
  session.hello_done = true;
  for (auto _ : state) {
    const auto request = qf::decode_request(line);
    std::string text = request ? qf::response_text(qf::dispatch(session, *request).value)
                               : qf::frame_error_text(qf::ErrorCode::invalid_request);
    benchmark::DoNotOptimize(text);
  }
}

void BM_InProcessCancel(benchmark::State& state) {
  decode_dispatch_encode(state, R"({"op":"cancel","id":18446744073709551615})");
}
BENCHMARK(BM_InProcessCancel);

void BM_InProcessRefusedAct(benchmark::State& state) {
  decode_dispatch_encode(state, R"({"op":"act","id":7,"binding_id":"binding-1","topology_generation":3,"x":0.25,"y":0.75,"action":{"kind":"scroll","delta_x":0,"delta_y":-3}})");
}
BENCHMARK(BM_InProcessRefusedAct);

void BM_InProcessInvalidLine(benchmark::State& state) {
  decode_dispatch_encode(state, R"({"op":"hello","id":1,"protocol":1,"extra":[1,2,{"a":null}]})");
}
BENCHMARK(BM_InProcessInvalidLine);

// One line out, one line back, through pipes to a child process.
void round_trips(benchmark::State& state, qf::test::QuillfernProcess& child,
                 const std::string& line) {
  for (auto _ : state) {
    auto answer = child.request(line);
    if (!answer) {
      state.SkipWithError("no answer");
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_RoundTripQuillfern(benchmark::State& state) {
  qf::test::QuillfernProcess quillfern({"--host-pid", "4242"});
  quillfern.request(R"({"op":"hello","id":1,"protocol":1})");
  round_trips(state, quillfern, R"({"op":"cancel","id":2})");
}
BENCHMARK(BM_RoundTripQuillfern)->UseRealTime();

void BM_RoundTripBareEcho(benchmark::State& state) {
  qf::test::QuillfernProcess echo({}, {}, "/bin/cat");
  round_trips(state, echo, R"({"op":"cancel","id":2})");
}
BENCHMARK(BM_RoundTripBareEcho)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
