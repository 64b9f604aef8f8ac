/*
 * Lets the diff calculator drive each kind of container through the same steps: create, start
 * tracking, apply changes, calculate, and reset where nothing is to be kept. Each step visits the
 * variant and picks the call by the held type at compile time, and a kind with no part in a step
 * succeeds without effect. The context handed on during calculation carries the shared bring-back
 * set and depth table, through which a parent's diff can announce its children. A trimmed
 * history's root is consulted here too, for a version check and for a container's earlier state.
 */
#include "kelm/diff_calc/container_calculator.hpp"

#include <limits>

namespace kelm {

void report_new_container(NewContainerContext& ctx, const ContainerID& child) {
  ctx.bring_back.insert(child);
  // An unknown parent must not give its child depth 1, which would count as known. Depth 2 gives
  // 3, while 0 and the largest value both give 0.
  const bool known = ctx.depth != 0 && ctx.depth != std::numeric_limits<std::uint32_t>::max();
  ctx.depths[child] = known ? ctx.depth + 1 : 0;
  if (ctx.arena) (void)ctx.arena->register_container(child);
}

base::Result<void, KelmError> check_placeable(const ShallowRootSeed* root, const VersionVector& before) {
  if (!root) return {};
  auto order = before.partial_cmp(root->vv);
  // No order means that neither version holds the other: {1: 5} beside a root at {2: 3} is refused
  // just like a version below the root. Equal or later versions pass.
  if (!order || *order == VersionOrder::Less) return base::Err(KelmError::switch_to_version_before_shallow_root());
  return {};
}

base::Result<const ContainerState*, KelmError> container_state_at_root(const ShallowRootSeed* root, ContainerIdx idx) {
  // Null is a success here, so callers have to test the pointer as well as the error.
  if (!root || !root->states->has_container(idx)) return static_cast<const ContainerState*>(nullptr);
  WF_TRY(ContainerState * state, root->states->state_mut(idx));
  return static_cast<const ContainerState*>(state);
}

ContainerCalculator new_container_calculator(ContainerIdx idx) {
  switch (idx.container_type().kind()) {
    case ContainerKind::Map: return MapCalculator(idx);
    case ContainerKind::List: return ListCalculator(idx);
    case ContainerKind::Text: return RichtextCalculator(idx);
    case ContainerKind::Tree: return TreeCalculator(idx);
    case ContainerKind::MovableList: return MovableListCalculator(idx);
    case ContainerKind::Counter: return CounterCalculator();
    // With no default label, a compiler can warn when a new kind is missing from the switch.
    case ContainerKind::Unknown: break;
  }
  return UnknownCalculator();
}

base::Result<void, KelmError> start_tracking(ContainerCalculator& calc, const OpLog& oplog, const VersionVector& start,
                                             CalcMode mode, const TrackingContext& tracking) {
  return std::visit(
      [&](auto& c) -> base::Result<void, KelmError> {
        using T = std::decay_t<decltype(c)>;
        // Only lists and texts take the start version. Tree, counter and unknown calculators match
        // no branch and need no start.
        if constexpr (std::is_same_v<T, MapCalculator>) {
          c.start_tracking(mode);
        } else if constexpr (std::is_same_v<T, ListCalculator> || std::is_same_v<T, RichtextCalculator>) {
          return c.start_tracking(oplog, start, mode, tracking);
        } else if constexpr (std::is_same_v<T, MovableListCalculator>) {
          return c.start_tracking(mode, tracking);
        }
        return {};
      },
      calc);
}

base::Result<void, KelmError> apply_change(ContainerCalculator& calc, const OpLog& oplog, const SlicedOp& op,
                                           const VersionVector* version) {
  return std::visit(
      [&](auto& c) -> base::Result<void, KelmError> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, MapCalculator> || std::is_same_v<T, CounterCalculator>) {
          c.apply_change(op);
        } else if constexpr (std::is_same_v<T, ListCalculator> || std::is_same_v<T, RichtextCalculator> ||
                             std::is_same_v<T, MovableListCalculator>) {
          // The diff calculator passes the version only with a container's first op in a change
          // and null for the later ones. Tree ops match no branch; that calculator is given the op
          // log when its diff is taken.
          return c.apply_change(oplog, op, version);
        }
        return {};
      },
      calc);
}

base::Result<std::pair<RawDiff, CalcMode>, KelmError> calculate_diff(ContainerCalculator& calc, const OpLog& oplog,
                                                                     const DiffCalcVersionInfo& info,
                                                                     NewContainerContext& ctx,
                                                                     const ShallowRootSeed* root) {
  return std::visit(
      [&](auto& c) -> base::Result<std::pair<RawDiff, CalcMode>, KelmError> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, CounterCalculator>) {
          // The sum depends on the two versions alone, so the mode is Linear whatever mode the
          // walk ran in.
          return std::pair(RawDiff{c.calculate_diff(info.from_vv, info.to_vv)}, CalcMode::Linear);
        } else if constexpr (std::is_same_v<T, TreeCalculator>) {
          return c.calculate_diff(oplog, info, root);
        } else if constexpr (std::is_same_v<T, UnknownCalculator>) {
          return std::pair(RawDiff{UnknownDiff{}}, CalcMode::Checkout);
        } else {
          return c.calculate_diff(oplog, info, ctx);
        }
      },
      calc);
}

void set_rebuild_flag(ContainerCalculator& calc) {
  std::visit(
      [](auto& c) {
        // The method is looked up by name: renaming it in one calculator would still compile, but
        // would silently turn this call into a no-op for that kind.
        if constexpr (requires { c.set_rebuild_flag(); }) c.set_rebuild_flag();
      },
      calc);
}

bool rebuild_flag_set(const ContainerCalculator& calc) {
  return std::visit(
      [](const auto& c) {
        if constexpr (requires { c.rebuild_flag(); }) return c.rebuild_flag();
        return false;
      },
      calc);
}

void reset(ContainerCalculator& calc, ContainerIdx idx) {
  if (std::holds_alternative<UnknownCalculator>(calc)) return;
  // Replacing the calculator drops all it has tracked, so its diff must be taken first.
  calc = new_container_calculator(idx);
}

base::Result<void, KelmError> calculate_container_diff(ContainerCalculator& calc, ContainerIdx idx, const OpLog& oplog,
                                                       const DiffCalcVersionInfo& info, NewContainerContext& ctx,
                                                       const ShallowRootSeed* root, bool reset_after_use,
                                                       bool bring_back, ContainerDiffResults& results) {
  WF_TRY(auto calculated, calculate_diff(calc, oplog, info, ctx, root));
  if (auto* map = std::get_if<MapCalculator>(&calc)) map->clean_up();
  if (reset_after_use) reset(calc, idx);
  auto& [diff, mode] = calculated;
  // A container brought back into view is recorded even with an empty diff, since its reappearance
  // is itself a change to report.
  if (!raw_diff_is_empty(diff) || bring_back) {
    results.insert_or_assign(idx, DepthAndResult{ctx.depth, ContainerDiffResult{std::move(diff), idx, bring_back, mode}});
  }
  return {};
}

}  // namespace kelm
