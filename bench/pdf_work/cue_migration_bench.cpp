// Migration of a script of N pages (30 lines each) against a copy with about 5 % of its lines
// edited (a word changed, a line inserted or deleted), with one cue per page beside a line and
// one with an arrow on a word. Reports the peak resident memory of the process.
#include <sys/resource.h>

#include <random>
#include <sstream>

#include <benchmark/benchmark.h>

#include "common/cue_migration/migration_engine.hpp"

namespace {

using namespace wrenfold;

// Builds a synthetic script and an edited copy, then times the migration of cues from one to the
// other. make_scripts draws random lines, derives the copy from them, lays both out through
// line_of and places two cues on each old page. BM_MigrateScript makes this input once, outside
// the timed loop, but a new engine in every iteration, so building the engine counts in the time.
const char* const kWords[] = {"enter", "exit", "the", "king", "queen", "guard", "who", "goes", "there", "a", "friend",
                              "bear", "pursued", "lights", "up", "blackout", "sound", "cue", "stands", "sits",
                              "crosses", "door", "window", "night", "morning", "letter", "sword"};

// Words run from x = 72 at 6 units a character with gaps of 3: "the king" spans 72 to 90 and 93 to
// 117.
ExtractedLine line_of(const std::string& text, std::uint32_t page, float top) {
  ExtractedLine line{page, {}};
  std::istringstream in(text);
  float x = 72;
  for (std::string word; in >> word;) {
    const float width = 6.0f * static_cast<float>(word.size());
    line.words.push_back(ExtractedWord{word, page, x, top - 2, x + width, top + 9, top});
    x += width + 3;
  }
  return line;
}

struct Scripts {
  DocumentModel old_model, new_model;
  std::vector<InputCue> cues;
};

Scripts make_scripts(int pages) {
  // The fixed seed gives the same scripts on every run, so timings stay comparable.
  std::mt19937 random(300);
  auto text = [&] {
    std::string s;
    // Each line gets 3 to 9 words. The 27 is the length of kWords and must change with it.
    for (int k = 0, n = 3 + static_cast<int>(random() % 7); k < n; ++k) s += std::string(kWords[random() % 27]) + " ";
    return s;
  };
  Scripts s;
  std::vector<std::string> old_lines(static_cast<std::size_t>(pages) * 30), new_lines;
  for (auto& l : old_lines) l = text();
  for (const auto& l : old_lines) {
    const auto roll = random() % 60;  // about 5 %: changed, inserted before, deleted
    if (roll == 0) new_lines.push_back(l + " changed");
    else if (roll == 1) new_lines.push_back(text()), new_lines.push_back(l);
    else if (roll != 2) new_lines.push_back(l);
  }
  auto paginate = [](const std::vector<std::string>& lines, DocumentModel& model) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const auto page = static_cast<std::uint32_t>(k / 30 + 1);
      if (k % 30 == 0) model.pages.emplace_back();
      model.pages.back().lines.push_back(line_of(lines[k], page, 720.0f - 20.0f * static_cast<float>(k % 30)));
    }
  };
  paginate(old_lines, s.old_model);
  paginate(new_lines, s.new_model);
  for (int p = 1; p <= pages; ++p) {
    const auto page = static_cast<std::uint32_t>(p);
    s.cues.push_back(InputCue{"c" + std::to_string(p), std::to_string(p), {40, 600, page}, std::nullopt, std::nullopt});
    // y = 400 is the top of the page's 17th line (720 - 20 x 16), whose words span 398 to 409, so
    // the arrow's 402 falls within their height.
    s.cues.push_back(InputCue{"d" + std::to_string(p), std::to_string(p) + ".5", {40, 400, page},
                              InputCuePosition{80, 402, page}, std::nullopt});
  }
  return s;
}

void BM_MigrateScript(benchmark::State& state) {
  const Scripts s = make_scripts(static_cast<int>(state.range(0)));
  std::size_t mapped = 0;
  for (auto _ : state) {
    auto engine = MigrationEngine::new_with_progress(s.old_model, s.new_model, default_migration_strategies(), nullptr,
                                                     nullptr);
    const auto report = migration_report_from_migrated(engine->migrate_all_with_progress(s.cues, nullptr, nullptr));
    mapped = report.successfullyMapped;
    benchmark::DoNotOptimize(mapped);
  }
  // ru_maxrss is the highest value of the whole process so far, make_scripts included, and Linux
  // gives it in KiB.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["lines"] = static_cast<double>(state.range(0) * 30);
  state.counters["cues_mapped"] = static_cast<double>(mapped);
  state.counters["cues"] = static_cast<double>(s.cues.size());
}
BENCHMARK(BM_MigrateScript)->Arg(300)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
