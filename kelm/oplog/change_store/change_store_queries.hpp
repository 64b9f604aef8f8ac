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

}  // namespace kelm
