/*
 * Writes a map state as four consecutive parts and rebuilds it from them. Per-key clocks are
 * stored without their keys, so encoder and decoder must walk present and deleted keys together in
 * the same ascending order. The decoder therefore collects and sorts all keys first, then reads
 * one peer index and Lamport time for each, and finally requires that no bytes are left.
 */
#include "kelm/container/map/map_state_codec.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "kelm/state_codec/peer_table.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm {

namespace {

KelmError map_error(std::string_view suffix) { return state_decode_error(kMapStateDecodePrefix, suffix); }

base::Result<std::vector<std::string>, KelmError> read_deleted_keys(CompactReader& in) {
  const KelmError failed = KelmError::decode_error("Decode map keys_with_none_value failed");
  auto count = in.read_u64();
  if (!count) return base::Err(failed);
  std::vector<std::string> keys;
  // Each key takes at least its length byte, so a count above the remaining bytes cannot be met;
  // it reserves nothing and the loop fails when input runs out. The cap limits what a large count
  // can claim before any key is read.
  if (*count <= in.remaining()) keys.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*count, 65536)));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto key = in.read_string();
    if (!key) return base::Err(failed);
    keys.push_back(std::move(*key));
  }
  return keys;
}

}  // namespace

void map_state_encode(const MapState& state, Bytes& out) {
  KelmValue present = state.to_value();
  encode_value_map(present.as_map(), out);
  // These views point at keys inside the state, which must stay unchanged until they are written.
  std::vector<std::string_view> deleted;
  PeerRegister peers;
  std::vector<std::uint64_t> peer_idx;
  std::vector<Lamport> lamports;
  peer_idx.reserve(state.entry_count());
  lamports.reserve(state.entry_count());
  // One walk gathers everything, because the peer table precedes the clocks in the output but is
  // complete only after the last entry. Indices and Lamport times wait in the two vectors until
  // then.
  state.for_each_entry([&](const InternalString& key, const MapValue& e) {
    if (!e.value) deleted.push_back(key.view());
    peer_idx.push_back(peers.register_index(e.peer));
    lamports.push_back(e.lamp);
  });
  write_uleb128(out, deleted.size());
  for (std::string_view key : deleted) write_leb128_prefixed_bytes(out, key);
  write_peer_table(out, peers.values());
  for (std::size_t i = 0; i < peer_idx.size(); ++i) {
    write_uleb128(out, peer_idx[i]);
    write_uleb128(out, lamports[i]);
  }
}

base::Result<MapState, KelmError> decode_map_state(const KelmValue& value, BytesView bytes) {
  if (!value.is_map()) return base::Err(map_error(": value is not a map"));
  const KelmMap& present = value.as_map();
  CompactReader in(bytes);
  WF_TRY(std::vector<std::string> deleted_list, read_deleted_keys(in));
  // A key listed twice collapses into one here and so takes a single clock.
  std::unordered_set<std::string> deleted(deleted_list.begin(), deleted_list.end());
  WF_TRY(std::vector<PeerID> peers, read_peer_table(in, kMapStateDecodePrefix));
  // Pointers into present and deleted, which both outlive the loop below.
  std::vector<const std::string*> keys;
  keys.reserve(present.size() + deleted.size());
  for (const auto& kv : present) {
    // A key cannot be both present and deleted; such input would pair two clocks with one key.
    if (deleted.count(kv.first)) return base::Err(map_error(": key is both present and deleted"));
    keys.push_back(&kv.first);
  }
  for (const std::string& k : deleted) keys.push_back(&k);
  // std::string compares as unsigned bytes, the same order the store iterates in; any other order
  // would hand clocks to the wrong keys.
  std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  MapState state;
  for (const std::string* key : keys) {
    auto peer_idx = in.read_u64();
    if (!peer_idx) return base::Err(map_error(": invalid integer"));
    auto lamport = in.read_u64();
    if (!lamport) return base::Err(map_error(": invalid integer"));
    // Checked before the narrowing cast, which would turn 4294967296 into 0.
    if (*lamport > 0xFFFFFFFFull) return base::Err(KelmError::decode_error_lamport_overflow(kMapStateDecodePrefix));
    WF_TRY(PeerID peer, peer_at(peers, *peer_idx, kMapStateDecodePrefix));
    MapValue entry;
    // Every key came from one of the two sets, so a key that is not deleted is found in present.
    if (!deleted.count(*key)) entry.value = present.at(*key);
    entry.lamp = static_cast<Lamport>(*lamport);
    entry.peer = peer;
    state.insert(*key, std::move(entry));
  }
  if (!in.empty()) return base::Err(KelmError::decode_error(kMapStateDecodePrefix));
  return state;
}

base::Result<MapState, KelmError> decode_map_state_body(BytesView body) {
  WF_TRY(ValueSection section, decode_value_map_section(body));
  return decode_map_state(section.value, section.rest);
}

}  // namespace kelm
