// The state of one container, whatever its kind, and the two operations every kind offers
// through one dispatch: apply a diff (no event wanted) and apply-and-convert (the diff that
// becomes the document event). Counters and containers of an unknown kind live entirely here.
//
//   kelm::ContainerState state = kelm::CounterState{};
//   WF_TRY_VOID(kelm::container_state_apply_diff(state, kelm::InternalDiff{kelm::CounterDiff{2.5}},
//                                                kelm::DiffApplyMode::Import));
//   kelm::ExternalDiff event = kelm::container_state_apply_diff_and_convert(state, diff, mode);
#pragma once

#include <type_traits>
#include <variant>

#include "base/result.hpp"
#include "kelm/container/list/list_diff.hpp"
#include "kelm/container/map/map_state.hpp"
#include "kelm/container/movable_list/movable_list_diff.hpp"
#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/container/tree/tree_diff.hpp"
#include "kelm/core/container_id.hpp"

namespace kelm {

struct CounterState {
  double value = 0.0;
};

// A container of a kind this build does not know: it holds nothing and diffs change nothing.
struct UnknownState {};

// In the engine's order of kinds.
using ContainerState =
    std::variant<ListState, MovableListState, MapState, RichtextState, TreeState, CounterState, UnknownState>;

struct CounterDiff {
  double delta = 0.0;
};
struct UnknownDiff {};

// A diff as the engine computes it, one variant per kind in the order of ContainerState.
using InternalDiff =
    std::variant<ListRawDiff, MovableListInnerDelta, MapDelta, ChunkDelta, TreeDelta, CounterDiff, UnknownDiff>;
// A diff as events carry it; lists and movable lists share the list form.
static_assert(std::is_same_v<ListDelta, MovableListDelta>);
using ExternalDiff = std::variant<ListDelta, ResolvedMapDelta, TextDelta, TreeDiff, CounterDiff, UnknownDiff>;

ContainerKind container_state_kind(const ContainerState& state);
// An empty state of the type's kind; `peer` seeds a tree's position jitter.
ContainerState empty_container_state(ContainerType type, PeerID peer);

// A diff of another kind than the state's is a broken invariant of the caller (diffs are the
// engine's own, never outside input). A tree diff the tree state refuses is returned.
base::Result<void, KelmError> container_state_apply_diff(ContainerState& state, const InternalDiff& diff,
                                                         DiffApplyMode mode);
ExternalDiff container_state_apply_diff_and_convert(ContainerState& state, const InternalDiff& diff,
                                                    DiffApplyMode mode);

}  // namespace kelm
