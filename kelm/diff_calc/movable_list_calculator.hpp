// MovableListCalculator: a movable list's diff, the positions that appear and disappear between
// two versions (a tracker of positions) with every touched element's position op, value op and
// value at `to`, and whether the value changed.
//
//   kelm::MovableListCalculator calc(idx);
//   WF_TRY_VOID(calc.start_tracking(mode, tracking));
//   WF_TRY_VOID(calc.apply_change(oplog, slice, &version_before));
//   WF_TRY(auto diff, calc.calculate_diff(oplog, info, ctx));   // (MovableList, its mode)
//
// In Linear mode (`to` continues `from` in one chain) each op is also recorded into a table of
// element changes, the latest position and value op of every element by IdLp: an element one of
// them created is resolved from that table alone, the others from the history cache. The diff
// comes back in the mode the calculation was started in.
//
// Our design in place of the per-op table in ImportGreaterUpdates mode, a repair of a wrong
// result: there an op beside the source may carry a smaller IdLp than the source's own op on an
// element, which then still wins, and the state checks ids against an Import diff alone; the
// table would hand it the older op. So that mode resolves every touched element from the
// history cache, as Checkout and Import do (and as calc_document_diff does), and answers
// Checkout; the tracker lives for one calculation.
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

  base::Result<void, KelmError> start_tracking(CalcMode mode, const TrackingContext& tracking);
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
  CalcMode mode_ = CalcMode::Checkout;
  // Linear mode: what the ops did to each element, for one calculation.
  ElementChanges elements_;
};

}  // namespace kelm
