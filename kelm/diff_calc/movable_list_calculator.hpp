// MovableListCalculator: a movable list's diff, the positions that appear and disappear between
// two versions (a tracker of positions) with every touched element's position op, value op and
// value at `to`, and whether the value changed.
//
//   kelm::MovableListCalculator calc(idx);
//   WF_TRY_VOID(calc.start_tracking(tracking));
//   WF_TRY_VOID(calc.apply_change(oplog, slice, &version_before));
//   WF_TRY(auto diff, calc.calculate_diff(oplog, info, ctx));   // (MovableList, Checkout)
//
// Our design in place of per-op element records kept by IdLp in the ImportGreaterUpdates and
// Linear modes: every mode resolves the touched elements from the history cache at the end, as
// calc_document_diff does, and answers Checkout; the tracker lives for one calculation.
#pragma once

#include <optional>
#include <utility>

#include "base/result.hpp"
#include "kelm/diff_calc/calculator_context.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/diff_calc/raw_diff.hpp"
#include "kelm/diff_calc/sequence_diffs.hpp"
#include "kelm/oplog/history_cache/sliced_op.hpp"

namespace kelm {

class MovableListCalculator {
 public:
  explicit MovableListCalculator(ContainerIdx idx) : idx_(idx) {}

  base::Result<void, KelmError> start_tracking(const TrackingContext& tracking);
  base::Result<void, KelmError> apply_change(const OpLog& oplog, const SlicedOp& op, const VersionVector* version);
  base::Result<std::pair<RawDiff, CalcMode>, KelmError> calculate_diff(const OpLog& oplog,
                                                                      const DiffCalcVersionInfo& info,
                                                                      NewContainerContext& ctx);
  void set_rebuild_flag() { rebuild_ = true; }
  bool rebuild_flag() const { return rebuild_; }

 private:
  ContainerIdx idx_;
  std::optional<MovableListReplay> replay_;
  const ShallowRootSeed* root_ = nullptr;
  bool rebuild_ = false;
};

}  // namespace kelm
