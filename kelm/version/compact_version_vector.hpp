// CompactVersionVector: the version-vector form of start versions and the causal graph's
// computations: four pairs inline, a shared map from the fifth distinct peer on (clones share
// it until one of them changes). It is the persistent vector the graph nodes cache.
//
//   kelm::CompactVersionVector cvv = kelm::compact_vv_from_vv(vv);
//   kelm::vv_set_counter(cvv, peer, 7);
//   kelm::compact_vv_get(cvv, peer);            // 7
//   kelm::VersionVector back = kelm::compact_vv_to_vv(cvv);
//
// The byte form of a VersionVector (the change store's "vv" and "sv" values) is its
// encode/decode; these names are what the change store calls.
#pragma once

#include <optional>

#include "kelm/version/version_vector.hpp"

namespace kelm {

using CompactVersionVector = PersistentVersionVector;

inline std::optional<Counter> compact_vv_get(const CompactVersionVector& cvv, PeerID peer) { return cvv.get(peer); }
// Setting a peer to the counter it has already changes nothing, not even a shared map.
inline void vv_set_counter(CompactVersionVector& cvv, PeerID peer, Counter counter) { cvv.set(peer, counter); }
inline VersionVector compact_vv_to_vv(const CompactVersionVector& cvv) { return cvv.to_version_vector(); }
CompactVersionVector compact_vv_from_vv(const VersionVector& vv);

void encode_version_vector(const VersionVector& vv, Bytes& out);
inline base::Result<VersionVector, KelmError> decode_version_vector(BytesView bytes) {
  return VersionVector::decode(bytes);
}

}  // namespace kelm
