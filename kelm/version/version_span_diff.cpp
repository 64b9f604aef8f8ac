/*
 * Compares two version vectors peer by peer, reading counters as exclusive ends.
 */
#include "kelm/version/version_span_diff.hpp"

#include <algorithm>

namespace kelm {

bool vv_includes_id(const VersionVector& vv, PeerID peer, Counter counter) {
  // Without this test -1 would pass as lying below a positive end.
  if (counter < 0) return false;
  auto end = vv.get(peer);
  return end && counter < *end;
}

VersionVector vv_intersection(const VersionVector& a, const VersionVector& b) {
  VersionVector out;
  for (const auto& [peer, counter] : a) {
    auto theirs = b.get(peer);
    if (!theirs) continue;
    Counter smaller = std::min(counter, *theirs);
    if (smaller > 0) out.insert(peer, smaller);
  }
  return out;
}

VersionSpanDiff vv_diff(const VersionVector& self, const VersionVector& other) {
  VersionSpanDiff diff;
  for (const auto& [peer, counter] : self) {
    const Counter s = std::max<Counter>(counter, 0);
    auto theirs = other.get(peer);
    if (!theirs) {
      if (s > 0) diff.only_in_self.emplace(peer, CounterSpan{0, s});
      continue;
    }
    const Counter o = std::max<Counter>(*theirs, 0);
    // Ends 5 and 2 give the span {2, 5} to the side that is ahead; equal ends give none.
    if (s > o) diff.only_in_self.emplace(peer, CounterSpan{o, s});
    if (s < o) diff.only_in_other.emplace(peer, CounterSpan{s, o});
  }
  // The loop above visits self's peers, so peers that other alone names are picked up here.
  for (const auto& [peer, counter] : other) {
    if (counter > 0 && !self.get(peer)) diff.only_in_other.emplace(peer, CounterSpan{0, counter});
  }
  return diff;
}

}  // namespace kelm
