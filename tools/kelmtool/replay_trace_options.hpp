// The options of `kelmtool replay-trace` beyond the trace itself: replaying through a Kelm
// document (--via-document, one commit per patch or --one-commit) and timing the replay (--stats:
// one line "replay_ms=… ops_per_s=… peak_rss_kb=…" on standard error, trace loading excluded).
#pragma once

#include <string>
#include <vector>

namespace kelmtool {

bool has_replay_options(const std::vector<std::string>& args);
// Runs the replay the options ask for; the process exit code.
int run_replay_with_options(const std::vector<std::string>& args);

}  // namespace kelmtool
