// Queries over stored changes for the diff calculator and the history walks.
//
//   auto touched = kelm::containers_touched_between(store, a, b);   // containers of the ops in between
//   kelm::any_shared_sequence_container(touched, other);            // a list-like container in both?
//   kelm::op_index_of_counter(change.ops, 13);                      // the op holding counter 13
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/dag/change_dag.hpp"

namespace kelm {

struct ContainerIdxHash {
  std::size_t operator()(ContainerIdx idx) const { return std::hash<std::uint32_t>{}(idx.to_u32()); }
};
using ContainerIdxSet = std::unordered_set<ContainerIdx, ContainerIdxHash>;

// Containers of the ops that one version holds and the other does not, either way. Fails when
// the store lacks part of that history.
base::Result<ContainerIdxSet, KelmError> containers_touched_between(const ChangeStore& store, const VersionVector& a,
                                                                   const VersionVector& b);

// Whether x and y share a container other than a map or a counter.
bool any_shared_sequence_container(const ContainerIdxSet& x, const ContainerIdxSet& y);

// The first op whose end lies after counter: ops.size() when none does.
std::size_t op_index_of_counter(const std::vector<Op>& ops, Counter counter);

// The index of the op of a stored change that holds counter, or nothing past the change's end.
std::optional<std::size_t> op_at_counter(const Change& change, Counter counter);

// A position inside a parsed block: the op holding `start` of one change, walked up to `end`.
struct OpCursor {
  std::shared_ptr<const ChangesBlock> block;
  std::size_t change_index = 0;
  Counter start = 0;
  Counter end = 0;
  std::size_t op_index = 0;
};
OpCursor op_cursor_in_block(std::shared_ptr<const ChangesBlock> block, std::size_t change_index, Counter start,
                            Counter end);

// The entry frontiers of the changes to_vv holds beyond from_vv that lie strictly before
// from_vv (and are not from_frontiers itself); nothing when the graph cannot place one of them.
base::Result<std::optional<std::vector<Frontiers>>, KelmError> collect_dep_frontiers_in_spans(
    const ChangeStore& store, const ChangeDag& dag, const VersionVector& from_vv, const Frontiers& from_frontiers,
    const VersionVector& to_vv);

// The parts of blocks covering a span, for the shallow export. A block that cannot be parsed
// fails the walk with the store's recorded failure rather than leaving a hole in the export.
base::Result<std::vector<BlockChangeRange>, KelmError> shallow_export_span_changes(const ChangeStore& store,
                                                                                  const IdSpan& span);

// A start before a shallow document's root is raised to the root.
Frontiers clamp_frontiers_to_shallow_root(const ChangeDag& dag, const Frontiers& frontiers);
// The start a shallow export really uses: the requested version's heads, a style's start op
// moved on to its end op, clamped to the shallow root.
base::Result<Frontiers, KelmError> shallow_start_frontiers(const ChangeStore& store, const ChangeDag& dag,
                                                          const Frontiers& requested);

}  // namespace kelm
