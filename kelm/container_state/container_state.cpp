/*
 * Dispatches over the state variant: each operation visits the held state, picks the diff
 * alternative that belongs to it and hands both to that kind's own code. Counters and unknown
 * containers are handled in place. A diff of another kind stops the program before the state is
 * touched, so callers must pair state and diff themselves.
 */
#include "kelm/container_state/container_state.hpp"

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// The diff of the state's own kind; any other is the caller's fault.
template <class D>
const D& diff_for(const InternalDiff& diff) {
  // The result refers into the caller's diff and lives no longer than it.
  const D* d = std::get_if<D>(&diff);
  if (!d) panic("internal error: entered unreachable code: diff of another container kind");
  return *d;
}

}  // namespace

// Looks the kind up by variant index, so the table must keep the order of ContainerState's
// alternatives: a MapState has index 2 and gives kKinds[2], Map. Reordering one without the other
// still compiles and reports wrong kinds.
ContainerKind container_state_kind(const ContainerState& state) {
  static constexpr ContainerKind kKinds[] = {ContainerKind::List, ContainerKind::MovableList, ContainerKind::Map,
                                             ContainerKind::Text, ContainerKind::Tree,        ContainerKind::Counter,
                                             ContainerKind::Unknown};
  return kKinds[state.index()];
}

ContainerState empty_container_state(ContainerType type, PeerID peer) {
  switch (type.kind()) {
    case ContainerKind::List: return ListState{};
    case ContainerKind::MovableList: return MovableListState{};
    case ContainerKind::Map: return MapState{};
    case ContainerKind::Text: return RichtextState{};
    case ContainerKind::Tree: return TreeState(peer);
    case ContainerKind::Counter: return CounterState{};
    case ContainerKind::Unknown: break;
  }
  // Reached by the Unknown case. The switch has no default, so a compiler that warns about
  // unhandled enumerators can point at a newly added kind.
  return UnknownState{};
}

// Only the tree branch passes on a result of its own; the others fall through to the success at
// the end. A movable list is applied through its converting function and the event diff is
// dropped.
base::Result<void, KelmError> container_state_apply_diff(ContainerState& state, const InternalDiff& diff,
                                                         DiffApplyMode mode) {
  return std::visit(
      [&](auto& s) -> base::Result<void, KelmError> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ListState>) {
          list_state_apply_diff(s, diff_for<ListRawDiff>(diff));
        } else if constexpr (std::is_same_v<S, MovableListState>) {
          (void)movable_list_apply_diff_and_convert(s, diff_for<MovableListInnerDelta>(diff), mode);
        } else if constexpr (std::is_same_v<S, MapState>) {
          s.apply_diff(diff_for<MapDelta>(diff), mode);
        } else if constexpr (std::is_same_v<S, RichtextState>) {
          s.apply_diff(diff_for<ChunkDelta>(diff));
        } else if constexpr (std::is_same_v<S, TreeState>) {
          return tree_apply_diff(s, diff_for<TreeDelta>(diff), mode);
        } else if constexpr (std::is_same_v<S, CounterState>) {
          // Deltas add up: a value of 1.0 with a delta of 2.5 becomes 3.5.
          s.value += diff_for<CounterDiff>(diff).delta;
        } else {
          (void)diff_for<UnknownDiff>(diff);
        }
        return {};
      },
      state);
}

// Changes the state just as the plain apply does, so call one or the other for a diff; calling
// both would, for a counter, add the delta twice.
ExternalDiff container_state_apply_diff_and_convert(ContainerState& state, const InternalDiff& diff,
                                                    DiffApplyMode mode) {
  return std::visit(
      [&](auto& s) -> ExternalDiff {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ListState>) {
          return list_state_apply_diff_and_convert(s, diff_for<ListRawDiff>(diff));
        } else if constexpr (std::is_same_v<S, MovableListState>) {
          return movable_list_apply_diff_and_convert(s, diff_for<MovableListInnerDelta>(diff), mode);
        } else if constexpr (std::is_same_v<S, MapState>) {
          return s.apply_diff_and_convert(diff_for<MapDelta>(diff), mode);
        } else if constexpr (std::is_same_v<S, RichtextState>) {
          return s.apply_diff_and_convert(diff_for<ChunkDelta>(diff));
        } else if constexpr (std::is_same_v<S, TreeState>) {
          return tree_apply_diff_and_convert(s, diff_for<TreeDelta>(diff), mode);
        } else if constexpr (std::is_same_v<S, CounterState>) {
          const CounterDiff& d = diff_for<CounterDiff>(diff);
          s.value += d.delta;
          // The event carries the change, not the new total.
          return d;
        } else {
          return diff_for<UnknownDiff>(diff);
        }
      },
      state);
}

}  // namespace kelm
