// The callback a container's diff calculation calls for every container identifier that its
// calculated range holds as a value: the identifier joins the calculation's new containers,
// gets the depth below the calculated container, and becomes known to the arena.
//
//   std::unordered_set<kelm::ContainerID> fresh;
//   std::unordered_map<kelm::ContainerID, std::uint32_t> depths;
//   kelm::ChildContainerRecorder record{fresh, depths, /*depth=*/2, arena};
//   record(kelm::ContainerID::normal(kelm::ID{1, 4}, kelm::ContainerType::text()));  // depth 3
//
// A depth is 0 when unknown; an unknown depth, or one at the largest value, gives an unknown
// child depth instead of wrapping.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/container_id.hpp"

namespace kelm {

inline std::uint32_t child_depth(std::uint32_t depth) {
  return depth == 0 || depth == UINT32_MAX ? 0 : depth + 1;
}

struct ChildContainerRecorder {
  std::unordered_set<ContainerID>& new_containers;
  std::unordered_map<ContainerID, std::uint32_t>& depths;
  std::uint32_t depth;  // of the container whose diff is being calculated
  const SharedArena& arena;

  void operator()(const ContainerID& id) const {
    new_containers.insert(id);
    depths.insert_or_assign(id, child_depth(depth));
    (void)arena.register_container(id);
  }
};

}  // namespace kelm
