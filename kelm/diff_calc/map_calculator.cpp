/*
 * Gathers the keys that a map's ops touch in one table and turns the table into a delta. The mode
 * given to start_tracking decides what an entry means, a resolved winner or a bare mark, and
 * calculate_diff reads the entries by that same mode, so it must not change in between. Taking the
 * diff empties the table.
 */
#include "kelm/diff_calc/map_calculator.hpp"

#include <algorithm>
#include <vector>

#include "kelm/core/panic.hpp"

namespace kelm {

void MapCalculator::start_tracking(CalcMode mode) {
  keys_.clear();
  mode_ = mode;
}

void MapCalculator::apply_change(const SlicedOp& op) {
  const auto* set = std::get_if<MapOp>(&op.op().content);
  if (!set) panic(kUnreachable);
  const InternalString& key = set->op->key;
  if (!resolves_on_arrival()) {
    // A key touched again keeps its single mark.
    keys_.try_emplace(key);
    return;
  }
  Resolved candidate{set->op->value, IdLp{op.peer, op.lamport_start()}};
  auto [it, added] = keys_.try_emplace(key, candidate);
  if (added) return;
  // The held write stays only if its id is strictly greater: against a held Lamport time of 7, a
  // candidate at 5 is dropped and one at 9 replaces it. The candidate was copied into the table
  // above, so it can still be moved here.
  if (!it->second || !(it->second->idlp > candidate.idlp)) it->second = std::move(candidate);
}

base::Result<std::pair<RawDiff, CalcMode>, KelmError> MapCalculator::calculate_diff(const OpLog& oplog,
                                                                                   const DiffCalcVersionInfo& info,
                                                                                   NewContainerContext& ctx) {
  auto taken = std::move(keys_);
  keys_.clear();
  MapDelta delta;
  if (resolves_on_arrival()) {
    for (auto& [key, resolved] : taken) {
      if (!resolved) continue;  // cannot happen: every entry resolves on arrival
      // A winner that deletes its key still goes into the delta, with no value but with its id, so
      // the delete can be weighed against other writes.
      delta.emplace(key.str(), MapValue{std::move(resolved->value), resolved->idlp.lamport, resolved->idlp.peer});
    }
    return std::pair(RawDiff{std::move(delta)}, mode_);
  }
  // One order of keys whatever the table's: the delta is built in it.
  std::vector<InternalString> keys;
  keys.reserve(taken.size());
  for (const auto& [key, _] : taken) keys.push_back(key);
  std::sort(keys.begin(), keys.end(), [](const InternalString& a, const InternalString& b) { return a.str() < b.str(); });
  // The guard lives until the return, so the container reports below run while it is held.
  auto guard = oplog.history_cache().lock();
  WF_TRY(std::vector<MapValueChange> changed, guard->map_values_between(oplog.store(), idx_, keys, info.from_vv, info.to_vv));
  delta.reserve(changed.size());
  for (MapValueChange& c : changed) {
    // No entry at all at the target differs from an entry whose value is none: the latter is a
    // delete with an id and takes the path below.
    if (!c.value) {
      delta.emplace(c.key.str(), std::nullopt);
      continue;
    }
    if (c.value->value && c.value->value->is_container()) report_new_container(ctx, c.value->value->as_container());
    delta.emplace(c.key.str(), MapValue{std::move(c.value->value), c.value->idlp.lamport, c.value->idlp.peer});
  }
  // The values at the target, resolved from the history: what an import gives is applied as a
  // checkout is.
  return std::pair(RawDiff{std::move(delta)}, CalcMode::Checkout);
}

void MapCalculator::clean_up() {
  keys_.clear();
  mode_ = CalcMode::Checkout;
}

}  // namespace kelm
