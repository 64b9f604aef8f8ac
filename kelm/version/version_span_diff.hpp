// The version-vector comparisons of exports, import checks and change walks.
//
//   kelm::vv_includes_id(vv, peer, 4);         // counter 4 of peer is inside vv
//   kelm::VersionVector both = kelm::vv_intersection(a, b);
//   kelm::VersionSpanDiff d = kelm::vv_diff(a, b);
//   d.only_in_self;                            // peer -> counter range that a holds and b lacks
//
// Counters below 0 count as 0 in the intersection and the difference.
#pragma once

#include <unordered_map>

#include "kelm/core/ids.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct VersionSpanDiff {
  using Spans = std::unordered_map<PeerID, CounterSpan, PeerHash>;
  Spans only_in_self;
  Spans only_in_other;
};

bool vv_includes_id(const VersionVector& vv, PeerID peer, Counter counter);
// Per peer present in both, the smaller counter when it is above 0.
VersionVector vv_intersection(const VersionVector& a, const VersionVector& b);
VersionSpanDiff vv_diff(const VersionVector& self, const VersionVector& other);

}  // namespace kelm
