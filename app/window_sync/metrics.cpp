/*
 * Writes the synchronisation counters to the log and exports the core's own operations as
 * incremental updates. DocSyncState::exported_local_counter marks how far those operations have
 * been passed on: record_local_peer_counter sets it outright, and export_document_updates moves it
 * forward after a successful export.
 */
#include "app/window_sync/metrics.hpp"

#include <fmt/format.h>

#include "kelm/doc/kelm_doc.hpp"

namespace wrenfold::app::window_sync {

std::string metrics_line(const CrdtSyncMetrics& m) {
  return fmt::format(
      "CRDT sync metrics: incremental_updates={} incremental_bytes={} vv_checks={} equal={} local_ahead={} "
      "remote_ahead={} concurrent={} repair_requests={} repair_responses={} snapshot_fallbacks={} "
      "pending_imports={} import_errors={} invalid_vvs={}",
      m.incremental_updates, m.incremental_bytes, m.vv_checks, m.equal, m.local_ahead, m.remote_ahead, m.concurrent,
      m.repair_requests, m.repair_responses, m.snapshot_fallbacks, m.pending_imports, m.import_errors, m.invalid_vvs);
}

void log_crdt_sync_metrics(const CrdtSyncMetrics& metrics, spdlog::logger& log) {
  if (log.should_log(spdlog::level::info)) log.info("{}", metrics_line(metrics));
  if (!log.should_log(spdlog::level::warn)) return;
  // One warning per distinct reason, repeated with its running total at each call, since nothing
  // here resets the counts.
  for (const auto& [reason, count] : metrics.snapshot_fallback_reasons)
    log.warn("CRDT snapshot fallback reason={} count={}", reason, count);
}

void record_snapshot_fallback(CrdtSyncMetrics& m, const std::string& reason, spdlog::logger& log) {
  // Both counts rise before the level check, so the totals stay right when warnings are switched
  // off.
  ++m.snapshot_fallbacks;
  ++m.snapshot_fallback_reasons[reason];
  if (!log.should_log(spdlog::level::warn)) return;
  log.warn(
      "CRDT snapshot fallback: reason={} incremental_updates={} incremental_bytes={} repairs={} pending_imports={} "
      "import_errors={} invalid_vvs={}",
      reason, m.incremental_updates, m.incremental_bytes, m.repair_responses, m.pending_imports, m.import_errors,
      m.invalid_vvs);
}

void record_local_peer_counter(DocSyncState& state, const kelm::KelmDoc& doc) {
  state.exported_local_counter = doc.oplog_vv().get_or_zero(doc.peer());
}

base::Result<std::optional<kelm::Bytes>, std::string> export_document_updates(DocSyncState& state,
                                                                              CrdtSyncMetrics& metrics,
                                                                              const kelm::KelmDoc& doc,
                                                                              std::string_view kind_name) {
  const kelm::PeerID peer = doc.peer();
  const kelm::VersionVector vv = doc.oplog_vv();
  const kelm::Counter current = vv.get_or_zero(peer);
  // Without a recorded counter the present state becomes the baseline: operations already in the
  // document are not exported, only those made after this call.
  if (!state.exported_local_counter) {
    state.exported_local_counter = current;
    return std::optional<kelm::Bytes>();
  }
  const kelm::Counter done = *state.exported_local_counter;
  if (done >= current) return std::optional<kelm::Bytes>();
  // Everything but the core's own operations from `done` on counts as known to the receivers.
  kelm::VersionVector from;
  // With a document at {1: 5, 2: 3}, own peer 1 and done 2, from becomes {2: 3, 1: 2}, so the blob
  // carries peer 1's part from 2 up to 5 and nothing of peer 2. A done of 0 leaves the own peer
  // out, which asks for its operations from the start.
  for (const auto& [id, end] : vv)
    if (id != peer && end > 0) from.insert(id, end);
  if (done > 0) from.insert(peer, done);
  auto blob = doc.export_updates(from);
  if (!blob) return base::Err(fmt::format("Failed to export incremental {} update: {}", kind_name, blob.error().to_string()));
  state.exported_local_counter = current;
  ++metrics.incremental_updates;
  metrics.incremental_bytes += blob->size();
  return std::optional<kelm::Bytes>(std::move(blob).value());
}

}  // namespace wrenfold::app::window_sync
