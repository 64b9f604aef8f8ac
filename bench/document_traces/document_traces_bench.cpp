// Replays each sequential editing trace through a Kelm document's text container with the text
// handler, once with one commit per patch and once with one commit for the whole trace; reports
// the time per replay, patches per second and the peak of heap bytes in use during one replay.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/heap_counter/heap_counter.hpp"
#include "tools/editing_trace/editing_trace.hpp"
#include "tools/trace_replay/document_replay.hpp"

namespace {

void replay(benchmark::State& state, const wrenfold::EditingTrace& trace, wrenfold::TraceCommits commits) {
  std::size_t peak_bytes = 0;
  for (auto _ : state) {
    std::size_t before = bench::heap_reset_peak();
    auto text = wrenfold::replay_trace_via_document(trace, commits);
    benchmark::DoNotOptimize(text);
    if (!text.ok() || *text != trace.end_content) state.SkipWithError("replay gave the wrong text");
    peak_bytes = bench::heap_peak() - before;
  }
  state.counters["patches"] = static_cast<double>(trace.patches.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak_bytes);
  state.counters["ops_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * trace.patches.size()),
                                                   benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static const wrenfold::TraceFolder folder = wrenfold::load_sequential_traces(WF_TRACE_DIR);
  for (const auto& [name, trace] : folder.traces) {
    const wrenfold::EditingTrace* t = &trace;
    benchmark::RegisterBenchmark(("commit_per_patch/" + name).c_str(),
                                 [t](benchmark::State& s) { replay(s, *t, wrenfold::TraceCommits::PerPatch); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("one_commit/" + name).c_str(),
                                 [t](benchmark::State& s) { replay(s, *t, wrenfold::TraceCommits::Whole); })
        ->Unit(benchmark::kMillisecond);
  }
  if (folder.traces.empty())
    std::printf("no sequential editing traces at %s; nothing to measure\n", folder.dir.string().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
