// What the core remembers about each window and collaboration peer that keeps a replica of one
// of a document's shared documents, and the counters that show how synchronisation goes.
//
//   DocSyncState show;
//   if (!record_window_generation(show, "Document:2-Pdf", generation)) return;  // stale message
//   forget_window(show, "Document:2-Pdf");   // the window is gone; its successor starts fresh
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wrenfold::app::window_sync {

using Clock = std::chrono::steady_clock;

struct PeerSyncState {
  std::uint64_t generation = 0;  // highest replica generation accepted from a window
  std::optional<Clock::time_point> last_repair_at;
  std::uint32_t repair_attempts = 0;  // since the versions were last equal
  bool escalated = false;             // a snapshot went out since the versions were last equal
};

struct DocSyncState {
  // How many of the core's own operations have been passed to windows and peers.
  std::optional<std::int32_t> exported_local_counter;
  std::map<std::string, PeerSyncState, std::less<>> peers;
  // When an undecodable version vector from a key was last answered (kept apart from `peers`:
  // such a report creates no record).
  std::map<std::string, std::optional<Clock::time_point>, std::less<>> invalid_vv_answered_at;
};

struct CrdtSyncMetrics {
  std::map<std::string, std::uint64_t> snapshot_fallback_reasons;
  // Updates of the core's own operations passed on, and their bytes.
  std::uint64_t incremental_updates = 0, incremental_bytes = 0;
  // Reported version vectors compared, by how the core's version stood to the reported one.
  std::uint64_t vv_checks = 0, equal = 0, local_ahead = 0, remote_ahead = 0, concurrent = 0;
  // Repairs asked for and sent, and the sent ones that had to be whole snapshots.
  std::uint64_t repair_requests = 0, repair_responses = 0, snapshot_fallbacks = 0;
  // Updates waiting on changes not yet seen, failed imports, undecodable version vectors, and
  // peer updates claiming this document's own changes.
  std::uint64_t pending_imports = 0, import_errors = 0, invalid_vvs = 0, refused_own_changes = 0;
};

std::string window_key(std::string_view label);       // "window:" + label
std::string external_key(std::string_view peer_id);   // "external:" + identifier

// Accepts a window's message when its generation is not lower than the highest one seen from
// that window for this document, and remembers it.
bool record_window_generation(DocSyncState& state, std::string_view label, std::uint64_t generation);
// A window with this label was created or destroyed: a page loaded anew counts its generations
// from the start again, so its predecessor's record must not lock it out.
void forget_window(DocSyncState& state, std::string_view label);
void forget_external_peer(DocSyncState& state, std::string_view peer_id);

}  // namespace wrenfold::app::window_sync
