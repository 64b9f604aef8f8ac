// Containers found cut off from every root (they or an ancestor were removed from their parent,
// or they were never attached). Only dead answers are kept: a walk up the parents that ends in
// a removal caches its whole path, in the set of the kind of the parent it was removed from,
// since a tree or movable list can bring a child back where a map or list cannot.
//
// The last container found alive is kept too, so that typing into one container checks in O(1):
// it stays alive until a container that can hold children changes (forget_alive), since only
// such a change can cut a container off. Text and counter edits leave it standing.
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

  ContainerIdx last_alive{};
  bool has_last_alive = false;

  bool contains(ContainerIdx idx) const {
    return under_sequence_or_map.count(idx) != 0 || under_tree_or_movable_list.count(idx) != 0;
  }
  bool known_alive(ContainerIdx idx) const { return has_last_alive && last_alive == idx; }
  void forget_alive() { has_last_alive = false; }
  // The map-and-list set keeps its room; the other is let go.
  void clear() {
    forget_alive();
    under_sequence_or_map.clear();
    clear_tree_or_movable_list();
  }
  void clear_tree_or_movable_list() { std::unordered_set<ContainerIdx>().swap(under_tree_or_movable_list); }
};

// Whether a change of a container of this kind can cut another container off.
constexpr bool can_hold_children(ContainerIdx idx) {
  const std::uint8_t code = idx.kind_code();
  return code != 2 && code != 5;  // text, counter
}

// True when idx is no longer reachable from a root container.
bool dead_containers_check(DocumentState& state, DeadContainersCache& cache, ContainerIdx idx);

}  // namespace kelm
