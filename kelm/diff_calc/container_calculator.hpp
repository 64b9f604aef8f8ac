// ContainerCalculator: the calculator of one container, one of seven kinds by the container's
// kind, driven by the diff calculator through start_tracking, apply_change for each op between
// the two versions, and calculate_diff; calculate_container_diff takes a diff, cleans the
// calculator up (resets it when the diff calculator keeps none) and records what changes.
//
//   kelm::ContainerCalculator calc = kelm::new_container_calculator(idx);
//   WF_TRY_VOID(kelm::start_tracking(calc, oplog, replay_base, mode, tracking));
//   WF_TRY_VOID(kelm::apply_change(calc, oplog, slice, &version_before));
//   WF_TRY_VOID(kelm::calculate_container_diff(calc, idx, oplog, info, ctx, root, reset, brought_back, results));
//
// Unlike the calculators' own invariants (which stop the program), a history that does not
// replay (ops past their sequence's end, a move of an element nowhere) comes from outside and
// is an error value, so these operations return one.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>

#include "kelm/diff_calc/counter_calculator.hpp"
#include "kelm/diff_calc/map_calculator.hpp"
#include "kelm/diff_calc/movable_list_calculator.hpp"
#include "kelm/diff_calc/sequence_calculator.hpp"
#include "kelm/diff_calc/tree_calculator.hpp"

namespace kelm {

// The calculator of a container of a kind this build does not know: its ops are ignored.
struct UnknownCalculator {};

using ContainerCalculator = std::variant<MapCalculator, ListCalculator, RichtextCalculator, TreeCalculator,
                                         MovableListCalculator, CounterCalculator, UnknownCalculator>;

ContainerCalculator new_container_calculator(ContainerIdx idx);

base::Result<void, KelmError> start_tracking(ContainerCalculator& calc, const OpLog& oplog, const VersionVector& start,
                                             CalcMode mode, const TrackingContext& tracking);
base::Result<void, KelmError> apply_change(ContainerCalculator& calc, const OpLog& oplog, const SlicedOp& op,
                                           const VersionVector* version);
base::Result<std::pair<RawDiff, CalcMode>, KelmError> calculate_diff(ContainerCalculator& calc, const OpLog& oplog,
                                                                     const DiffCalcVersionInfo& info,
                                                                     NewContainerContext& ctx,
                                                                     const ShallowRootSeed* root);
// The list, text and movable-list calculators have a rebuild flag; the others ignore it.
void set_rebuild_flag(ContainerCalculator& calc);
// Whether the flag is set already (false for a calculator without one).
bool rebuild_flag_set(const ContainerCalculator& calc);
// A fresh calculator of the same kind for the same container.
void reset(ContainerCalculator& calc, ContainerIdx idx);

// One container's part of a calculation: its diff (none for a container only brought back into
// view), whether another diff of the calculation holds it, and the mode its diff came in.
struct ContainerDiffResult {
  std::optional<RawDiff> diff;
  ContainerIdx idx;
  bool bring_back = false;
  CalcMode mode = CalcMode::Checkout;
};

struct DepthAndResult {
  std::uint32_t depth = 0;
  ContainerDiffResult result;
};
using ContainerDiffResults = std::unordered_map<ContainerIdx, DepthAndResult>;

base::Result<void, KelmError> calculate_container_diff(ContainerCalculator& calc, ContainerIdx idx, const OpLog& oplog,
                                                       const DiffCalcVersionInfo& info, NewContainerContext& ctx,
                                                       const ShallowRootSeed* root, bool reset_after_use,
                                                       bool bring_back, ContainerDiffResults& results);

}  // namespace kelm
