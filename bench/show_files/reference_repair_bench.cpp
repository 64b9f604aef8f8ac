// The reference repair of a show of 2,000 and 16,000 cues (the first cue of the show fixture
// repeated with fresh identifiers, as the show-file benchmark script makes them), done directly
// and in the layered form through the numbered generations that it replaced, in one run.
// Each iteration repairs a fresh copy; the copying is not timed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "common/repair/reference_repair.hpp"
#include "common/repair/tests/layered/layered_repair.hpp"

namespace {

using namespace wrenfold;

std::optional<ShowFile> show_of(std::int64_t cues) {
  std::ifstream in(WF_SHOW_TEMPLATE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto show = parse_show_file_json(text.str());
  if (!show || show->cues.empty()) return std::nullopt;
  const CueState model = show->cues.front();
  show->cues.clear();
  show->cues.reserve(static_cast<std::size_t>(cues));
  for (std::int64_t n = 0; n < cues; ++n) {
    CueState cue = model;
    for (int byte = 0; byte < 8; ++byte) cue.id.bytes[8 + byte] = static_cast<std::uint8_t>(n >> (8 * byte));
    cue.cueNumber = std::to_string(n + 1);
    cue.cuePosition = {10.0f, static_cast<float>(n % 700), static_cast<std::uint32_t>(n / 700 + 1)};
    cue.cueDestination.reset();
    show->cues.push_back(std::move(cue));
  }
  return std::move(*show);
}

using Repair = base::Result<std::optional<std::string>, std::string> (*)(ShowFile&);

// The direct repair cannot fail; in the layered one's shape so both run through one loop.
base::Result<std::optional<std::string>, std::string> direct_repair(ShowFile& show) {
  return sanitize_references_with_report(show);
}

void BM_ReferenceRepair(benchmark::State& state, Repair repair) {
  const auto show = show_of(state.range(0));
  if (!show) {
    state.SkipWithError("the show fixture " WF_SHOW_TEMPLATE " does not read");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ShowFile copy = *show;
    state.ResumeTiming();
    auto report = repair(copy);
    benchmark::DoNotOptimize(report);
    if (!report) state.SkipWithError(report.error().c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK_CAPTURE(BM_ReferenceRepair, direct, &direct_repair)
    ->Arg(2000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReferenceRepair, layered, &layered::sanitize_references_with_report)
    ->Arg(2000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
