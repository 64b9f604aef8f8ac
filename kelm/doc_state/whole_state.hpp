// A container's whole content as an event diff (what inserting it into an empty container of its
// kind reports), whether a state holds anything, and the child containers an event diff brings
// into view: what a batch needs to report a container that comes back into view in full.
//
//   if (!state_is_empty(state)) event_diff = whole_state_diff(state);
//   for_each_brought_child(event_diff, [](const kelm::ContainerID& child) { … });
#pragma once

#include <functional>

#include "kelm/arena/shared_arena.hpp"
#include "kelm/container_state/container_state.hpp"

namespace kelm {

bool state_is_empty(ContainerState& state);
ExternalDiff whole_state_diff(ContainerState& state);
// A map's event diff names the mergeable children its values mark as those containers (each
// registered in the arena), as every other child is named; `map` is the map's own id.
void resolve_mergeable_children(ExternalDiff& diff, const ContainerID& map, const SharedArena& arena);
// Containers that the diff inserts (a list's arrival half of a move excepted), sets as map
// values, or creates as the metadata maps of tree nodes.
void for_each_brought_child(const ExternalDiff& diff, const std::function<void(const ContainerID&)>& visit);

}  // namespace kelm
