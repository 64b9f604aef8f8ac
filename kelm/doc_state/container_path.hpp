// Where a container sits in its document: the chain of containers from its root down to it, each
// with its place in its parent (a map key, a list position, a tree node; the root's own name
// first). Events carry it so that a subscriber can tell where a change happened; a container
// with no path (taken out of its parent, or never attached) is no longer part of the document.
//
//   std::optional<kelm::ContainerPath> path = kelm::container_path(state, text_idx);
//   // [(cid:root-show:Map, Key "show"), (cid:1@3:List, Key "cues"), (cid:4@3:Text, Seq 0)]
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/container/tree/tree_state.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/internal_string.hpp"

namespace kelm {

class DocumentState;

// A map key (or a root's name), a position in a list or movable list, or a tree node.
using PathIndex = std::variant<InternalString, std::uint64_t, TreeID>;
using ContainerPath = std::vector<std::pair<ContainerID, PathIndex>>;

// None when the arena does not know the index or the container is not reachable from a root.
std::optional<ContainerPath> container_path(DocumentState& state, ContainerIdx idx);
// Where the parent's state holds the child now; none when it does not hold it.
std::optional<PathIndex> child_index(DocumentState& state, ContainerIdx parent, const ContainerID& child);

}  // namespace kelm
