// CounterCalculator: every increment it was given, by op id, and from two versions alone the
// amount to add at the first to reach the second: what the second holds beyond the first, less
// what the first holds beyond the second. The order of the ops does not matter, and increments
// stay for later calculations.
//
//   kelm::CounterCalculator calc;
//   calc.apply_change(slice);                     // +5 at 0@1, −2 at 0@2
//   calc.calculate_diff({}, both).delta;          // 3.0; from {1: 1} to {2: 1}: −7.0
#pragma once

#include <map>
#include <utility>

#include "kelm/container_state/container_state.hpp"
#include "kelm/oplog/history_cache/sliced_op.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

class CounterCalculator {
 public:
  void apply_change(const SlicedOp& op);
  CounterDiff calculate_diff(const VersionVector& from_vv, const VersionVector& to_vv) const;
  std::size_t increments() const { return by_id_.size(); }

 private:
  // Ordered by peer, then counter, so that each range sums in counter order.
  std::map<std::pair<PeerID, Counter>, double> by_id_;
};

}  // namespace kelm
