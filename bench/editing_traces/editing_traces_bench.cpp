// Replays each sequential editing trace through the rich-text rope; reports the time per replay
// and the peak of heap bytes in use during one replay.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/heap_counter/heap_counter.hpp"
#include "tools/editing_trace/editing_trace.hpp"

namespace {

void replay(benchmark::State& state, const wrenfold::EditingTrace& trace) {
  std::size_t peak_bytes = 0;
  for (auto _ : state) {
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
  const char* env = std::getenv("WF_EDITING_TRACES");
  std::filesystem::path dir = env ? std::filesystem::path(env) : std::filesystem::path(WF_TRACE_DIR);
  std::error_code ec;
  int registered = 0;
  static std::vector<wrenfold::EditingTrace> traces;
  traces.reserve(16);
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().filename().string().find(".json") == std::string::npos) continue;
    auto trace = wrenfold::read_editing_trace(e.path().string());
    if (!trace.ok() || trace->concurrent) continue;
    traces.push_back(std::move(*trace));
    const wrenfold::EditingTrace* t = &traces.back();
    benchmark::RegisterBenchmark(("replay/" + e.path().filename().string()).c_str(),
                                 [t](benchmark::State& s) { replay(s, *t); })
        ->Unit(benchmark::kMillisecond);
    ++registered;
  }
  if (registered == 0) std::printf("no sequential editing traces at %s; nothing to measure\n", dir.string().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
