#include "kelm/doc_state/dead_containers.hpp"

#include <boost/container/small_vector.hpp>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/doc_state/container_path.hpp"
#include "kelm/doc_state/document_state.hpp"

namespace kelm {

bool dead_containers_check(DocumentState& state, DeadContainersCache& cache, ContainerIdx idx) {
  if (cache.known_alive(idx)) return false;
  if (cache.contains(idx)) return true;
  const SharedArena& arena = state.arena();
  boost::container::small_vector<ContainerIdx, 4> path{idx};
  bool below_mergeable = false;
  ContainerIdx current = idx;
  for (;;) {
    std::optional<ContainerID> id = arena.idx_to_id(current);
    if (!id) panic("InternalError: the container is not registered");
    below_mergeable = below_mergeable || is_mergeable_child_id(*id);
    std::optional<ContainerIdx> parent = arena.parent_of(current);
    if (!parent) {
      // The top of the chain: a root is alive unless it stands for a mergeable child, whose
      // parent link is missing; a normal container here was never attached.
      const bool dead = !id->is_root() || is_mergeable_child_id(*id);
      if (!dead) {
        cache.last_alive = idx;
        cache.has_last_alive = true;
      }
      return dead;
    }
    if (!child_index(state, *parent, *id)) {
      if (below_mergeable) return true;
      // Codes of an unknown kind (bit 31 set) fall outside these.
      switch (parent->kind_code()) {
        case 0:
        case 1: cache.under_sequence_or_map.insert(path.begin(), path.end()); break;
        case 3:
        case 4: cache.under_tree_or_movable_list.insert(path.begin(), path.end()); break;
        default: break;
      }
      return true;
    }
    // Below the container last found alive (nothing has cut it off since), so alive too.
    if (cache.known_alive(*parent)) {
      cache.last_alive = idx;
      return false;
    }
    path.push_back(*parent);
    current = *parent;
  }
}

}  // namespace kelm
