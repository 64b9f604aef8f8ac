// Replays each sequential editing trace through a Kelm document's text container with the text
// handler, once with one commit per patch and once with one commit for the whole trace; reports
// the time per replay, patches per second and the peak of heap bytes in use during one replay.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/heap_counter/heap_counter.hpp"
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
  const char* env = std::getenv("WF_EDITING_TRACES");
  std::filesystem::path dir = env ? std::filesystem::path(env) : std::filesystem::path(WF_TRACE_DIR);
  std::error_code ec;
  static std::vector<wrenfold::EditingTrace> traces;
  traces.reserve(16);
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string file = e.path().filename().string();
    if (file.find(".json") == std::string::npos) continue;
    auto trace = wrenfold::read_editing_trace(e.path().string());
    if (!trace.ok() || trace->concurrent) continue;
    traces.push_back(std::move(*trace));
    const wrenfold::EditingTrace* t = &traces.back();
    std::string name = file.substr(0, file.find(".json"));
    benchmark::RegisterBenchmark(("commit_per_patch/" + name).c_str(),
                                 [t](benchmark::State& s) { replay(s, *t, wrenfold::TraceCommits::PerPatch); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("one_commit/" + name).c_str(),
                                 [t](benchmark::State& s) { replay(s, *t, wrenfold::TraceCommits::Whole); })
        ->Unit(benchmark::kMillisecond);
  }
  if (traces.empty()) std::printf("no sequential editing traces at %s; nothing to measure\n", dir.string().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
