// How much memory a decoded container state holds, as the container store budgets it, and the
// caches a state can give back without changing its content.
//
//   std::uint64_t before = kelm::estimated_state_size(state);
//   kelm::release_state_caches(state);
//   std::uint64_t freed = before - kelm::estimated_state_size(state);
//
// The figures are estimates built the same way as the other size estimates of the engine
// (kelm/core/size_estimate.hpp): what the structures reserve, not what the allocator hands out.
// Every sum saturates.
#pragma once

#include <cstdint>

#include "kelm/container_state/container_state.hpp"

namespace kelm {

std::uint64_t estimated_state_size(const ContainerState& state);
// A tree drops the empty child lists its moves and deletions left behind; other kinds keep
// nothing that can go.
void release_state_caches(ContainerState& state);

}  // namespace kelm
