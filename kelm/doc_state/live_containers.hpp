// The containers alive at the state's version: those reachable from the root containers the
// state holds through the containers' contents. The walk checks that each container's parent,
// as a record never decoded encodes it and as the arena knows it, is the container it was
// reached through (registering it where the arena knows none), so a snapshot that names a
// child under two parents is refused. The walk only reads: nothing is loaded into the store, a
// decoded state keeps its record and the deep values kept for it. Texts and counters hold no
// children; a map, list or movable list is read from its record's value section or its value,
// a tree's record is decoded into a temporary. A map's children include the mergeable children
// its entries mark.
//
//   WF_TRY(kelm::LiveSet live, kelm::live_containers(state, cache));
//   live->count(idx);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/result.hpp"
#include "kelm/arena/container_idx.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/version/frontiers.hpp"

namespace kelm {

class DocumentState;

using LiveSet = std::shared_ptr<const std::unordered_set<ContainerIdx>>;

// The set last computed outside a transaction, for one version and root list.
struct LiveContainersCache {
  Frontiers version;
  std::vector<ContainerIdx> roots;
  LiveSet live;
};

using ChildVisit = std::function<void(const ContainerID&)>;
// Every container that idx holds in its content (a map's mergeable children included), read
// without loading anything into the store.
base::Result<void, KelmError> for_each_child_container(DocumentState& state, ContainerIdx idx, const ChildVisit& visit);

// Answers the cached set while the version and roots are the same; inside a transaction it is
// computed afresh and not kept; a set larger than 4 MiB is not kept either. DecodeError when a
// container's parent disagrees with the container that holds it.
base::Result<LiveSet, KelmError> live_containers(DocumentState& state, std::optional<LiveContainersCache>& cache);

}  // namespace kelm
