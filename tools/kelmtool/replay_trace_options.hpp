// The command line of `kelmtool replay-trace` and the replay it asks for: through the rich-text
// rope, or through a Kelm document (--via-document, one commit per patch or --one-commit), with
// --stats timing the replay alone (trace loading excluded).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "tools/editing_trace/editing_trace.hpp"
#include "tools/trace_replay/document_replay.hpp"

namespace kelmtool {

struct ReplayOptions {
  std::string trace_path;
  bool via_document = false;
  bool one_commit = false;
  bool stats = false;
};

// Nothing when the arguments do not fit (a usage fault).
std::optional<ReplayOptions> parse_replay_options(const std::vector<std::string>& args);

base::Result<wrenfold::TraceReplayStats, std::string> replay_with_options(const wrenfold::EditingTrace& trace,
                                                                          const ReplayOptions& options);

// The --stats line on standard error: "replay_ms=… ops_per_s=… peak_rss_kb=…".
void print_replay_stats(const wrenfold::TraceReplayStats& stats);

}  // namespace kelmtool
