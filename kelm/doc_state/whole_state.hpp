// A container's whole content as an event diff (what inserting it into an empty container of its
// kind reports) and whether a state holds anything: what a batch needs to report a container
// that comes back into view in full (the children that content brings: child_containers.hpp).
//
//   if (!state_is_empty(state)) event_diff = whole_state_diff(state);
#pragma once

#include "kelm/arena/shared_arena.hpp"
#include "kelm/container_state/container_state.hpp"

namespace kelm {

bool state_is_empty(ContainerState& state);
ExternalDiff whole_state_diff(ContainerState& state);
// A map's event diff names the mergeable children its values mark as those containers (each
// registered in the arena), as every other child is named; `map` is the map's own id.
void resolve_mergeable_children(ExternalDiff& diff, const ContainerID& map, const SharedArena& arena);

}  // namespace kelm
