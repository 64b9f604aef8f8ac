// What a container's calculator is given beside its ops: how its tracking starts, and where it
// reports the child containers its diff brings into view.
//
//   kelm::NewContainerContext ctx{bring_back, depths, /*depth=*/2, &arena};
//   kelm::report_new_container(ctx, child_id);   // child: in the bring-back set, depth 3
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/diff_calc/shallow_root_seed.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct NewContainerContext {
  std::unordered_set<ContainerID>& bring_back;
  std::unordered_map<ContainerID, std::uint32_t>& depths;
  std::uint32_t depth = 0;  // of the container being calculated; 0: not known
  const SharedArena* arena = nullptr;
};

// Puts the child into the bring-back set with its parent's depth + 1 (0, unknown, below a
// container of unknown depth) and registers it in the arena.
void report_new_container(NewContainerContext& ctx, const ContainerID& child);

// How a calculation's sequence trackers start, beyond the version they start at. These stand
// for what the calculators would otherwise read off the op log: the shallow-root states a
// trimmed history starts from, and which replay the calculation wants.
struct TrackingContext {
  // A trimmed history's root; null otherwise.
  const ShallowRootSeed* root = nullptr;
  // The walk starts at the root: trackers start from the containers' states there.
  bool seed_from_root = false;
  // The walk starts at the container's first op: an op past its sequence's end is refused.
  bool from_start = false;
  // A Persistent calculator keeps each text's and list's tracker over its whole history.
  bool keep_history = false;
  // An import through the Persistent calculator: a tracker kept already goes on taking the new
  // ops, even where the import continues the state in a line and no tracker is started.
  bool keep_existing = false;
};

// A sequence op made on a version without all of a trimmed history's root cannot be placed: the
// units deleted before the root are gone with their history.
base::Result<void, KelmError> check_placeable(const ShallowRootSeed* root, const VersionVector& before);
// The container as it was at the root (null without a root or without the container there).
base::Result<const ContainerState*, KelmError> container_state_at_root(const ShallowRootSeed* root, ContainerIdx idx);

}  // namespace kelm
