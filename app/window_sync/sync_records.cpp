/*
 * Keeps the per-document records of windows and collaboration peers, whose prefixed keys let both
 * share one map without clashing.
 */
#include "app/window_sync/sync_records.hpp"

namespace wrenfold::app::window_sync {

std::string window_key(std::string_view label) { return "window:" + std::string(label); }
std::string external_key(std::string_view peer_id) { return "external:" + std::string(peer_id); }

bool record_window_generation(DocSyncState& state, std::string_view label, std::uint64_t generation) {
  PeerSyncState& record = state.peers[window_key(label)];
  // An equal generation passes, so one page can send many messages; a new record starts at 0 and
  // accepts any first generation.
  if (generation < record.generation) return false;
  record.generation = generation;
  return true;
}

namespace {
void forget(DocSyncState& state, const std::string& key) {
  state.peers.erase(key);
  state.invalid_vv_answered_at.erase(key);
}
}  // namespace

void forget_window(DocSyncState& state, std::string_view label) { forget(state, window_key(label)); }
void forget_external_peer(DocSyncState& state, std::string_view peer_id) { forget(state, external_key(peer_id)); }

}  // namespace wrenfold::app::window_sync
