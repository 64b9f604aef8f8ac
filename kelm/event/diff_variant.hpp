// The diff of one container item as the state records it for events: an event diff, none, or
// the engine's internal diff; and the folding of two of them, oldest first, into one.
//
//   auto both = kelm::compose_diff_variant(std::move(older), std::move(newer));
//   if (!both) ...;   // both.error() is `older`, unchanged
#pragma once

#include <variant>

#include "base/result.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/event/diff.hpp"

namespace kelm {

struct NoDiff {};
using DiffVariant = std::variant<Diff, NoDiff, InternalDiff>;

// Event diffs compose as compose_diff does; internal raw list and raw text deltas compose,
// maps join by (Lamport, peer), tree items append. None first, an internal diff beside an event
// diff, and internal movable-list, counter and unknown diffs do not compose: the failure hands
// back `first` unchanged.
base::Result<DiffVariant, DiffVariant> compose_diff_variant(DiffVariant first, DiffVariant second);

// The raw list delta of applying `second` after `first`.
ListRawDiff compose_list_raw_diff(const ListRawDiff& first, const ListRawDiff& second);

}  // namespace kelm
