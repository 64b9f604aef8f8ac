// Replays each sequential editing trace through the rich-text rope; reports the time per replay
// and the peak of heap bytes in use during one replay.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/heap_counter/heap_counter.hpp"
#include "tools/editing_trace/editing_trace.hpp"

namespace {

// main loads the traces once and registers one benchmark per trace, which hands that trace to
// replay. Every iteration compares the rebuilt text with the trace's end content, so a wrong
// replay shows as an error. The heap figure is the one of the last iteration.
void replay(benchmark::State& state, const wrenfold::EditingTrace& trace) {
  std::size_t peak_bytes = 0;
  for (auto _ : state) {
    // The loaded traces already sit on the heap, so what is in use here is taken off the peak
    // below.
    std::size_t before = bench::heap_reset_peak();
    auto text = wrenfold::replay_editing_trace(trace);
    benchmark::DoNotOptimize(text);
    if (!text.ok() || *text != trace.end_content) state.SkipWithError("replay gave the wrong text");
    peak_bytes = bench::heap_peak() - before;
  }
  state.counters["patches"] = static_cast<double>(trace.patches.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak_bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * trace.patches.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static const wrenfold::TraceFolder folder = wrenfold::load_sequential_traces(WF_TRACE_DIR);
  for (const auto& [name, trace] : folder.traces) {
    // The lambda holds this pointer until the benchmarks run; the static folder keeps the trace
    // alive.
    const wrenfold::EditingTrace* t = &trace;
    benchmark::RegisterBenchmark(("replay/" + name).c_str(), [t](benchmark::State& s) { replay(s, *t); })
        ->Unit(benchmark::kMillisecond);
  }
  if (folder.traces.empty())
    std::printf("no sequential editing traces at %s; nothing to measure\n", folder.dir.string().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
