/*
 * Turns the arguments of replay-trace into ReplayOptions, runs the replay they choose and prints
 * its figures. Both routes, the document and the rope, end in the same TraceReplayStats, so the
 * caller handles text and timing alike. Arguments that do not fit are turned away in parsing,
 * before the trace is read.
 */
#include "tools/kelmtool/replay_trace_options.hpp"

#include <chrono>
#include <cstdio>

namespace kelmtool {

std::optional<ReplayOptions> parse_replay_options(const std::vector<std::string>& args) {
  ReplayOptions options;
  bool have_path = false;
  for (const std::string& arg : args) {
    if (arg == "--via-document") {
      options.via_document = true;
    } else if (arg == "--one-commit") {
      options.one_commit = true;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // This takes in a lone "-", so a trace path cannot begin with a dash.
      return std::nullopt;
    } else if (have_path) {
      return std::nullopt;
    } else {
      options.trace_path = arg;
      have_path = true;
    }
  }
  // --one-commit picks how document transactions are divided, so it has no meaning on the rope
  // route.
  if (!have_path || (options.one_commit && !options.via_document)) return std::nullopt;
  return options;
}

base::Result<wrenfold::TraceReplayStats, std::string> replay_with_options(const wrenfold::EditingTrace& trace,
                                                                          const ReplayOptions& options) {
  if (options.via_document) {
    return wrenfold::measure_trace_replay(
        trace, options.one_commit ? wrenfold::TraceCommits::Whole : wrenfold::TraceCommits::PerPatch);
  }
  auto start = std::chrono::steady_clock::now();
  auto text = wrenfold::replay_editing_trace(trace);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!text) return base::Err(text.error());
  // 500 patches in 250 ms give 2000 per second; a reading of 0 ms gives 0 instead of dividing by
  // zero.
  return wrenfold::TraceReplayStats{std::move(*text), ms, ms > 0 ? double(trace.patches.size()) * 1000 / ms : 0};
}

void print_replay_stats(const wrenfold::TraceReplayStats& stats) {
  std::fprintf(stderr, "replay_ms=%.3f ops_per_s=%.0f peak_rss_kb=%llu\n", stats.replay_ms, stats.ops_per_s,
               static_cast<unsigned long long>(wrenfold::peak_rss_kb()));
}

}  // namespace kelmtool
