// The calculators of texts (RichtextCalculator) and lists (ListCalculator): each replays its
// container's ops into a sequence tracker, op by op as the main pass feeds them, and reads the
// diff off the tracker checked out at `from` and then at `to`.
//
//   kelm::ListCalculator calc(list_idx);
//   WF_TRY_VOID(calc.start_tracking(oplog, replay_base, mode, tracking));
//   WF_TRY_VOID(calc.apply_change(oplog, slice, &version_before));   // the first op of a change
//   WF_TRY_VOID(calc.apply_change(oplog, next_slice, nullptr));      // its later ops
//   WF_TRY(auto diff, calc.calculate_diff(oplog, info, ctx));         // (ListRaw, Checkout)
//
// In Linear mode (`to` continues `from` in one chain) no op is concurrent with another: each op's
// own delta is composed onto the ones before it, in arrival order, and the diff comes back in
// Linear mode; no tracker is built (a text on a trimmed history replays: a mark's start may lie
// in the root's state alone).
//
// Our design in place of the tracker's own bookkeeping of start and replay versions: in the other
// modes a calculator either replays from the walk's start into a fresh tracker whose unknown run
// stands for all earlier content (a Once calculation), or keeps one tracker over the container's
// whole history (a Persistent calculation) that takes only the ops it lacks. A fresh tracker is
// rebuilt from the container's first op (rebuild_text_tracker for a text) before the diff is read
// when it cannot answer: the walk starts below `from`, or the main pass set the rebuild flag (an
// op made beside `from`), unless the walk says no change branches off below its start; or `from`
// holds ops `to` lacks, so that what `from` deleted may show at `to` (for a list only when one of
// its deletes took units from before the walk's start). A kept tracker, and one replayed from the
// first op, answer as they are. A diff that still shows content the tracker never saw is read off
// a tracker rebuilt from the first op too. Both give the batches of calc_document_diff, in the
// order every sequence diff reads in (delta_order.hpp); trackers always answer in Checkout mode.
// Malformed histories are errors (the op at fault named), never stops: they come from outside.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "base/result.hpp"
#include "kelm/diff_calc/calculator_context.hpp"
#include "kelm/diff_calc/document_diff.hpp"
#include "kelm/diff_calc/linear_deltas.hpp"
#include "kelm/diff_calc/raw_diff.hpp"
#include "kelm/diff_calc/sequence_diffs.hpp"
#include "kelm/oplog/history_cache/sliced_op.hpp"

namespace kelm {

// The delta a calculation in Linear mode composes in place of a replay.
template <class Replay>
struct LinearDeltaOf;
template <>
struct LinearDeltaOf<TextReplay> {
  using type = TextLinearDelta;
};
template <>
struct LinearDeltaOf<ListReplay> {
  using type = ListLinearDelta;
};

template <class Replay>
class SequenceCalculator {
 public:
  explicit SequenceCalculator(ContainerIdx idx) : idx_(idx) {}

  base::Result<void, KelmError> start_tracking(const OpLog& oplog, const VersionVector& start, CalcMode mode,
                                               const TrackingContext& tracking);
  // version: the causal version just before the op, given with a container's first op of each
  // change; its later ops follow on the tracker as it is.
  base::Result<void, KelmError> apply_change(const OpLog& oplog, const SlicedOp& op, const VersionVector* version);
  base::Result<std::pair<RawDiff, CalcMode>, KelmError> calculate_diff(const OpLog& oplog,
                                                                      const DiffCalcVersionInfo& info,
                                                                      NewContainerContext& ctx);
  // The main pass found an op made beside `from`: the tracker may not be used as it is.
  void set_rebuild_flag() { rebuild_ = true; }
  bool rebuild_flag() const { return rebuild_; }
  // The tracker kept over the whole history (a Persistent calculation), or none.
  const VersionVector* kept_version() const { return replay_ && kept_ ? &held_ : nullptr; }
  // The kept tracker's version where the next calculation goes on with it as it is: it took every
  // op it was given, and the op log (at `log_vv`) still holds them all. None otherwise.
  const VersionVector* reusable_kept_version(const VersionVector& log_vv) const;

 private:
  // Whether the tracker replayed from the walk's start may not answer the diff as it is.
  bool must_rebuild(const DiffCalcVersionInfo& info) const;
  // The diff off a tracker rebuilt from the container's first op, which then replaces this one.
  base::Result<std::optional<RawDiff>, KelmError> rebuilt_diff(const OpLog& oplog, const DiffCalcVersionInfo& info);

  ContainerIdx idx_;
  std::optional<Replay> replay_;
  // Linear mode: the ops' own deltas composed; no tracker.
  std::optional<typename LinearDeltaOf<Replay>::type> linear_;
  const ShallowRootSeed* root_ = nullptr;
  bool from_start_ = false;
  bool rebuild_ = false;
  // The tracker holds every op of the container up to held_ (keep_history).
  bool kept_ = false;
  VersionVector held_;
  // The version of a change whose first ops the kept tracker held already.
  std::optional<VersionVector> skipped_version_;
  // An op the kept tracker refused: the diff is replayed afresh, and the tracker dropped.
  bool kept_failed_ = false;
};

// A text's tracker holding every op of it up to `to`, replayed from its first op (from its state
// at a trimmed history's root).
base::Result<TextReplay, KelmError> rebuild_text_tracker(const OpLog& oplog, ContainerIdx idx, const VersionVector& to,
                                                         const ShallowRootSeed* root);

using RichtextCalculator = SequenceCalculator<TextReplay>;
using ListCalculator = SequenceCalculator<ListReplay>;

}  // namespace kelm
