// Approximate memory held by differences and tables of them, composed like every other size
// estimate of the engine (kelm/core/size_estimate.hpp): records once, containers by capacity,
// values by estimate_value_size, root container names by length; all sums saturate.
//
//   std::uint64_t bytes = kelm::estimate(diff);
//   std::uint64_t all = kelm::estimate(table);
#pragma once

#include <cstdint>

#include "kelm/core/size_estimate.hpp"
#include "kelm/event/diff.hpp"

namespace kelm {

// The diff's record and what it holds.
std::uint64_t estimate(const Diff& diff);
// Per entry: the container identifier's record and root name, and the diff's estimate.
std::uint64_t estimate(const DiffTable& table);

// What a diff holds beyond its own record, for holders whose slots already count the record.
void add_diff_contents(SizeEstimate& e, const Diff& diff);

}  // namespace kelm
