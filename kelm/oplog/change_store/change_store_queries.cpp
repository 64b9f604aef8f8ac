// Container-level queries over the stored history.
//
// The set of containers touched between two versions is refused when the store does not hold
// every change of the spans (a block it could not read): a set that silently left out the
// containers of the missing changes would let the difference calculation start too late and
// miss their ops. The error is the store's recorded block failure when there is one.
#include "kelm/oplog/change_store/change_store_queries.hpp"

#include <algorithm>

namespace kelm {

base::Result<ContainerIdxSet, KelmError> containers_touched_between(const ChangeStore& store, const VersionVector& a,
                                                                   const VersionVector& b) {
  ContainerIdxSet touched;
  // The ops of the stored changes over [start, end), read in place; up to the first gap in what
  // the store holds.
  auto read_span = [&](PeerID peer, Counter start, Counter end) -> base::Result<Counter, KelmError> {
    Counter at = start;
    WF_TRY(auto ranges, store.iter_changes_in_span(peer, start, end, false));
    for (const BlockChangeRange& range : ranges) {
      for (std::size_t i = range.first; i < range.end; ++i) {
        const Change& c = range.block->change_list()[i];
        if (c.ctr_start() > at) return at;
        const Counter stop = std::min(end, c.ctr_end());
        std::optional<ContainerIdx> last;
        for (auto op = c.ops.begin() + static_cast<std::ptrdiff_t>(op_index_of_counter(c.ops, at));
             op != c.ops.end() && op->counter < stop; ++op) {
          if (last && *last == op->container) continue;  // a run of one container is probed once
          touched.insert(op->container);
          last = op->container;
        }
        at = stop;
      }
    }
    return at;
  };
  auto visit = [&](PeerID peer, Counter start, Counter end) -> base::Result<void, KelmError> {
    WF_TRY(const Counter at, read_span(peer, start, end));
    if (at < end) return base::Err(store.missing_change_error(ID{peer, at}));
    return {};
  };
  for (const auto& [peer, counter] : a) {
    const Counter other = std::max<Counter>(b.get_or_zero(peer), 0);
    if (counter > other) WF_TRY_VOID(visit(peer, other, counter));
  }
  for (const auto& [peer, counter] : b) {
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
