// Replaying a sequential editing trace through a Kelm document: every patch goes through the
// text handler of one root text container, committed patch by patch or as one transaction.
//
//   auto text = wrenfold::replay_trace_via_document(trace, wrenfold::TraceCommits::PerPatch);
//   auto stats = wrenfold::measure_trace_replay(trace, wrenfold::TraceCommits::Whole);
//   stats->replay_ms; stats->ops_per_s;   // the replay alone, the trace already in memory
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "tools/editing_trace/editing_trace.hpp"

namespace wrenfold {

enum class TraceCommits { PerPatch, Whole };

// The document's text after the replay; a patch outside the text is refused with its number.
base::Result<std::string, std::string> replay_trace_via_document(const EditingTrace& trace, TraceCommits commits);

struct TraceReplayStats {
  std::string text;
  double replay_ms = 0;
  double ops_per_s = 0;  // patches per second
};
base::Result<TraceReplayStats, std::string> measure_trace_replay(const EditingTrace& trace, TraceCommits commits);

// The process's peak resident set in KiB (0 where the system does not report it).
std::uint64_t peak_rss_kb();

}  // namespace wrenfold
