#include "kelm/oplog/change_store/change_store_queries.hpp"

#include <algorithm>

namespace kelm {

base::Result<ContainerIdxSet, KelmError> containers_touched_between(const ChangeStore& store, const VersionVector& a,
                                                                   const VersionVector& b) {
  ContainerIdxSet touched;
  auto visit = [&](PeerID peer, Counter start, Counter end) -> base::Result<void, KelmError> {
    Counter at = start;
    for (const Change& c : store.changes_in_span(peer, start, end)) {
      std::optional<ContainerIdx> last;
      for (const Op& op : c.ops) {
        if (last && *last == op.container) continue;  // a run of one container is probed once
        touched.insert(op.container);
        last = op.container;
      }
      at = c.ctr_end();
    }
    if (at < end) return base::Err(store.missing_change_error(ID{peer, at}));
    return {};
  };
  for (const auto& [peer, counter] : a.sorted_entries()) {
    const Counter other = std::max<Counter>(b.get_or_zero(peer), 0);
    if (counter > other) WF_TRY_VOID(visit(peer, other, counter));
  }
  for (const auto& [peer, counter] : b.sorted_entries()) {
    const Counter other = std::max<Counter>(a.get_or_zero(peer), 0);
    if (counter > other) WF_TRY_VOID(visit(peer, other, counter));
  }
  return touched;
}

bool any_shared_sequence_container(const ContainerIdxSet& x, const ContainerIdxSet& y) {
  for (ContainerIdx idx : x) {
    const ContainerKind kind = idx.container_type().kind();
    if (y.count(idx) && kind != ContainerKind::Map && kind != ContainerKind::Counter) return true;
  }
  return false;
}

std::size_t op_index_of_counter(const std::vector<Op>& ops, Counter counter) {
  auto it = std::partition_point(ops.begin(), ops.end(), [&](const Op& op) { return op_end(op) <= counter; });
  return static_cast<std::size_t>(it - ops.begin());
}

std::optional<std::size_t> op_at_counter(const Change& change, Counter counter) {
  if (counter < change.ctr_start() || counter >= change.ctr_end()) return std::nullopt;
  return op_index_of_counter(change.ops, counter);
}

}  // namespace kelm
