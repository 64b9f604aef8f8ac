#include "tools/kelmtool/replay_trace_options.hpp"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "tools/editing_trace/editing_trace.hpp"
#include "tools/trace_replay/document_replay.hpp"

namespace kelmtool {
namespace {

bool is_option(const std::string& a) { return a == "--via-document" || a == "--one-commit" || a == "--stats"; }

}  // namespace

bool has_replay_options(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (is_option(a)) return true;
  }
  return false;
}

int run_replay_with_options(const std::vector<std::string>& args) {
  bool via_document = false, one_commit = false, stats = false;
  std::vector<std::string> paths;
  for (const std::string& a : args) {
    if (a == "--via-document") {
      via_document = true;
    } else if (a == "--one-commit") {
      one_commit = true;
    } else if (a == "--stats") {
      stats = true;
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() != 1 || (one_commit && !via_document)) {
    std::cerr << "usage: kelmtool replay-trace TRACE [--via-document [--one-commit]] [--stats]\n";
    return 2;
  }
  auto trace = wrenfold::read_editing_trace(paths[0]);
  if (!trace.ok()) {
    std::cerr << "kelmtool replay-trace: " << trace.error() << "\n";
    return 1;
  }
  if (trace->concurrent) {
    std::cerr << "kelmtool replay-trace: " << paths[0] << " is a concurrent trace; only sequential traces can be replayed\n";
    return 1;
  }
  base::Result<wrenfold::TraceReplayStats, std::string> replayed = base::Err(std::string());
  if (via_document) {
    replayed = wrenfold::measure_trace_replay(
        *trace, one_commit ? wrenfold::TraceCommits::Whole : wrenfold::TraceCommits::PerPatch);
  } else {
    auto start = std::chrono::steady_clock::now();
    auto text = wrenfold::replay_editing_trace(*trace);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (text.ok()) {
      replayed = wrenfold::TraceReplayStats{std::move(*text), ms, ms > 0 ? double(trace->patches.size()) * 1000 / ms : 0};
    } else {
      replayed = base::Err(text.error());
    }
  }
  if (!replayed.ok()) {
    std::cerr << "kelmtool replay-trace: " << replayed.error() << "\n";
    return 1;
  }
  std::fwrite(replayed->text.data(), 1, replayed->text.size(), stdout);
  if (stats) {
    std::fprintf(stderr, "replay_ms=%.3f ops_per_s=%.0f peak_rss_kb=%llu\n", replayed->replay_ms, replayed->ops_per_s,
                 static_cast<unsigned long long>(wrenfold::peak_rss_kb()));
  }
  return 0;
}

}  // namespace kelmtool
