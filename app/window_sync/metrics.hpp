// The synchronisation counters in the log, and the core's own edits passed on as updates.
//
//   log_crdt_sync_metrics(metrics, *log);   // once a minute, by the metrics task
//   WF_TRY(auto blob, export_document_updates(sync.show, metrics, show_doc, "Show"));
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "app/window_sync/sync_records.hpp"
#include "base/result.hpp"
#include "kelm/core/bytes.hpp"

namespace kelm {
class KelmDoc;  // kelm/doc/kelm_doc.hpp
}  // namespace kelm

namespace wrenfold::app::window_sync {

// The logger target of every synchronisation line.
inline constexpr std::string_view kSyncLogTarget = "document_instance_actor_sync_ext";

std::string metrics_line(const CrdtSyncMetrics& metrics);
void log_crdt_sync_metrics(const CrdtSyncMetrics& metrics, spdlog::logger& log);
void record_snapshot_fallback(CrdtSyncMetrics& metrics, const std::string& reason, spdlog::logger& log);

// What the document holds of the core's own operations counts as already passed on.
void record_local_peer_counter(DocSyncState& state, const kelm::KelmDoc& doc);
// The core's own operations not yet passed on, as one update blob; none when there are none.
// A failed export leaves the counter, so the next call tries again.
base::Result<std::optional<kelm::Bytes>, std::string> export_document_updates(DocSyncState& state,
                                                                              CrdtSyncMetrics& metrics,
                                                                              const kelm::KelmDoc& doc,
                                                                              std::string_view kind_name);

}  // namespace wrenfold::app::window_sync
