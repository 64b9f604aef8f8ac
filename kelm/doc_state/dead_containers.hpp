// Containers found cut off from every root (they or an ancestor were removed from their parent,
// or they were never attached). Only dead answers are kept: a walk up the parents that ends in
// a removal caches its whole path, in the set of the kind of the parent it was removed from,
// since a tree or movable list can bring a child back where a map or list cannot.
//
//   if (dead_containers_check(state, cache, idx)) return KelmError::container_deleted(id);
//   cache.clear_tree_or_movable_list();   // after a tree move
#pragma once

#include <unordered_set>

#include "kelm/arena/container_idx.hpp"

namespace kelm {

class DocumentState;

struct DeadContainersCache {
  std::unordered_set<ContainerIdx> under_sequence_or_map;
  std::unordered_set<ContainerIdx> under_tree_or_movable_list;

  bool contains(ContainerIdx idx) const {
    return under_sequence_or_map.count(idx) != 0 || under_tree_or_movable_list.count(idx) != 0;
  }
  // The map-and-list set keeps its room; the other is let go.
  void clear() {
    under_sequence_or_map.clear();
    clear_tree_or_movable_list();
  }
  void clear_tree_or_movable_list() { std::unordered_set<ContainerIdx>().swap(under_tree_or_movable_list); }
};

// True when idx is no longer reachable from a root container.
bool dead_containers_check(DocumentState& state, DeadContainersCache& cache, ContainerIdx idx);

}  // namespace kelm
