/*
 * Replays a sequential trace into the root text container of a new document, times that work and
 * reads the process's peak memory. Patches pass through apply_patch inside transactions, each
 * committed before the next starts, and the first refusal ends the replay. measure_trace_replay
 * puts the run between two clock readings.
 */
#include "tools/trace_replay/document_replay.hpp"

#include <chrono>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#endif

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace wrenfold {
namespace {

base::Result<void, kelm::KelmError> apply_patch(kelm::TextHandler& text, kelm::Transaction& txn, const TracePatch& p) {
  // Deleting comes first because both steps use the same position: after an insert, the deletion
  // would eat the new text. On "hello", {0, 1, "H"} gives "ello" and then "Hello".
  if (p.del > 0) WF_TRY_VOID(text.delete_range(&txn, p.pos, p.del));
  if (!p.insert.empty()) WF_TRY_VOID(text.insert(&txn, p.pos, p.insert));
  return {};
}

}  // namespace

base::Result<std::string, std::string> replay_trace_via_document(const EditingTrace& trace, TraceCommits commits) {
  kelm::DocCoreRef doc = kelm::DocCore::create(1);
  kelm::TextHandler text =
      *kelm::handler_for(doc, kelm::ContainerID::root("text", kelm::ContainerType::text())).get_if<kelm::TextHandler>();
  auto refused = [](std::size_t i, const kelm::KelmError& e) {
    return base::Err("patch " + std::to_string(i) + ": " + e.to_string());
  };
  // The start content and the first patch share a transaction; per patch, every later patch
  // has one of its own, and otherwise the first takes them all.
  const bool per_patch = commits == TraceCommits::PerPatch;
  auto first = kelm::Transaction::start(doc);
  if (!first) return base::Err(first.error().to_string());
  if (!trace.start_content.empty()) {
    // A refused start content is reported as patch 0, whose transaction it shares.
    if (auto r = text.insert(&*first, 0, trace.start_content); !r) return refused(0, r.error());
  }
  std::size_t next = 0;
  // With three patches, PerPatch stops here after patch 0 and leaves 1 and 2 to the loop below;
  // Whole takes all three, and that loop finds nothing left.
  for (; next < trace.patches.size() && (next == 0 || !per_patch); ++next) {
    if (auto r = apply_patch(text, *first, trace.patches[next]); !r) return refused(next, r.error());
  }
  first->commit();
  for (; next < trace.patches.size(); ++next) {
    auto txn = kelm::Transaction::start(doc);
    if (!txn) return base::Err(txn.error().to_string());
    if (auto r = apply_patch(text, *txn, trace.patches[next]); !r) return refused(next, r.error());
    txn->commit();
  }
  return text.to_string();
}

base::Result<TraceReplayStats, std::string> measure_trace_replay(const EditingTrace& trace, TraceCommits commits) {
  auto start = std::chrono::steady_clock::now();
  // Creating the document and reading its text back count in the time.
  auto text = replay_trace_via_document(trace, commits);
  auto end = std::chrono::steady_clock::now();
  if (!text) return base::Err(text.error());
  TraceReplayStats stats;
  stats.text = std::move(*text);
  stats.replay_ms = std::chrono::duration<double, std::milli>(end - start).count();
  stats.ops_per_s = stats.replay_ms > 0 ? double(trace.patches.size()) * 1000.0 / stats.replay_ms : 0;
  return stats;
}

std::uint64_t peak_rss_kb() {
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
  rusage usage{};
  // Linux reports ru_maxrss in KiB, hence no scaling. It is the peak of the whole process, so
  // loading the trace counts in it.
  if (getrusage(RUSAGE_SELF, &usage) == 0) return static_cast<std::uint64_t>(usage.ru_maxrss);
#endif
  return 0;
}

}  // namespace wrenfold
