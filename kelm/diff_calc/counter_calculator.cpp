/*
 * Turns stored increments into one signed sum: for each peer, ids held only by the first version
 * are subtracted and ids held only by the second are added.
 */
#include "kelm/diff_calc/counter_calculator.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {

void CounterCalculator::apply_change(const SlicedOp& op) {
  const auto* inc = std::get_if<CounterOp>(&op.op().content);
  if (!inc) panic(kUnreachable);
  // Keyed by op id, so an op fed again overwrites its entry instead of counting twice.
  by_id_.insert_or_assign(std::pair(op.peer, op.counter_start()), inc->delta);
}

CounterDiff CounterCalculator::calculate_diff(const VersionVector& from_vv, const VersionVector& to_vv) const {
  auto counter_of = [](const VersionVector& v, PeerID peer) {
    const Counter c = v.get_or_zero(peer);
    return c < 1 ? 0 : c;
  };
  double sum = 0.0;
  // One by one, in counter order, as each increment is taken back or added.
  auto add_range = [&](PeerID peer, Counter lo, Counter hi, double sign) {
    for (auto it = by_id_.lower_bound({peer, lo}); it != by_id_.end() && it->first.first == peer && it->first.second < hi;
         ++it) {
      sum += sign * it->second;
    }
  };
  for (const auto& [peer, f] : from_vv) {
    const Counter t = counter_of(to_vv, peer);
    // The upper end is exclusive: going from 3 to 1 takes back counters 1 and 2.
    if (f >= 1 && t < f) add_range(peer, t, f, -1.0);
  }
  for (const auto& [peer, t] : to_vv) {
    const Counter f = counter_of(from_vv, peer);
    if (t >= 1 && f < t) add_range(peer, f, t, 1.0);
  }
  return CounterDiff{sum};
}

}  // namespace kelm
