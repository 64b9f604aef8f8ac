// The child containers a container diff brings in, and the mergeable children a map value marks.
//
//   std::unordered_set<kelm::ContainerIdx> children;
//   kelm::visit_child_containers(diff, arena, kelm::collect_children(children));
//   for (auto& [key, child] : kelm::mergeable_children_of_map(show_id, show_value)) { ... }
//
// Our event diffs carry child containers as container values (their ids), not as handlers, so
// the visitor gives a child the index the arena holds for its id, registering an id it has not
// met; a detached handler, which has no index of its own, cannot occur in them. Readers that
// want the ids alone (a state's children, read for their parent links) take the same walk
// without registering anything.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kelm/arena/shared_arena.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

using ChildSink = std::function<void(ContainerIdx)>;

// Once per child, in the diff's order: containers inserted into a list (not the arrival half of a
// movable-list move), containers set in a map, and the metadata map of each created tree node.
void visit_child_containers(const ExternalDiff& diff, const SharedArena& arena, const ChildSink& sink);
// The same children by id, none registered.
void visit_child_container_ids(const ExternalDiff& diff, const std::function<void(const ContainerID&)>& visit);

// Adds every child to the set.
ChildSink collect_children(std::unordered_set<ContainerIdx>& children);

// The apply path's sink: every child goes into `children`, in the order met (a batch reports
// them in that order); which go into `tracked` follows the flags. A tracked parent's children are tracked only with track_tracked_children, and one
// tracked before only when it is a mergeable child; an untracked parent's are tracked with
// track_all_children, else only the mergeable ones.
struct ChildTracking {
  bool parent_tracked = false;
  bool track_tracked_children = false;
  bool track_all_children = false;
};
ChildSink collect_children_filtered(ChildTracking flags, const SharedArena& arena,
                                    std::vector<ContainerIdx>& children,
                                    const std::unordered_set<ContainerIdx>& tracked_before,
                                    std::unordered_set<ContainerIdx>& tracked);

// The entries of a map value that mark a mergeable child of `parent` under their key, with the
// child's id, in the map's own order.
std::vector<std::pair<InternalString, ContainerID>> mergeable_children_of_map(const ContainerID& parent,
                                                                              const KelmValue& map);
// The one entry's part of it: the child the entry marks under its key, none when it marks none.
std::optional<ContainerID> mergeable_child_of_entry(const ContainerID& parent, std::string_view key,
                                                    const KelmValue& value);

}  // namespace kelm
