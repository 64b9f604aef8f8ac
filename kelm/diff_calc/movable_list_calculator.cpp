/*
 * Feeds a movable list's ops to a replay and asks it for the difference between the two versions.
 * start_tracking creates the replay, apply_change moves it to an op's version and applies the op,
 * and calculate_diff uses it up. If that replay cannot answer, a second one is built from the
 * container's whole history.
 */
#include "kelm/diff_calc/movable_list_calculator.hpp"

#include <string>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

base::Result<void, KelmError> MovableListCalculator::start_tracking(CalcMode mode, const TrackingContext& tracking) {
  rebuild_ = false;
  mode_ = mode;
  elements_.clear();
  root_ = tracking.root;
  replay_.emplace();
  // The seed goes in before any op, since the ops' positions count the elements already there at
  // the root.
  if (tracking.seed_from_root) {
    WF_TRY(const ContainerState* at_root, container_state_at_root(tracking.root, idx_));
    replay_->seed(at_root);
  }
  return {};
}

base::Result<void, KelmError> MovableListCalculator::apply_change(const OpLog& oplog, const SlicedOp& slice,
                                                                 const VersionVector* version) {
  if (!replay_) panic(std::string(kUnreachable) + ": apply_change before start_tracking");
  // With a version, the replay first moves to where the op was made, so that its position is read
  // against the right elements; null leaves the replay where it stands. The check comes first, so
  // a refused version does not move it.
  if (version) {
    WF_TRY_VOID(check_placeable(root_, *version));
    replay_->checkout(*version);
  }
  if (mode_ == CalcMode::Linear) record_element_change(elements_, slice.op(), slice.id_full_start());
  return replay_->apply_one(oplog, slice.op(), slice.id_full_start());
}

base::Result<std::pair<RawDiff, CalcMode>, KelmError> MovableListCalculator::calculate_diff(
    const OpLog& oplog, const DiffCalcVersionInfo& info, NewContainerContext& ctx) {
  if (!replay_) panic(std::string(kUnreachable) + ": calculate_diff before start_tracking");
  DiagnosticSpan span("kelm_internal::diff_calc::movable_list", "calculate_diff", DiagnosticLevel::Info);
  auto report = [&](const KelmValue& v) {
    if (v.is_container()) report_new_container(ctx, v.as_container());
  };
  const ElementChanges* linear = mode_ == CalcMode::Linear ? &elements_ : nullptr;
  WF_TRY(std::optional<MovableListInnerDelta> diff, replay_->diff(oplog, info.from_vv, info.to_vv, report, linear));
  // The replay serves one diff: another call needs start_tracking first, or it panics.
  replay_.reset();
  if (!diff) {
    // Positions from before the walk's start: the whole history places them.
    WF_TRY(std::vector<WalkedOp> all, container_history(oplog, info.from_vv, info.to_vv, root_, idx_));
    // Every version is checked before any op is replayed.
    for (const WalkedOp& w : all) WF_TRY_VOID(check_placeable(root_, w.before));
    WF_TRY(const ContainerState* at_root, container_state_at_root(root_, idx_));
    MovableListReplay fresh;
    // Seeded whatever seed_from_root said earlier, because this history starts at the root of a
    // trimmed log.
    fresh.seed(at_root);
    for (const WalkedOp& w : all) {
      fresh.checkout(w.before);
      WF_TRY_VOID(fresh.apply_one(oplog, w.op, w.id));
    }
    WF_TRY(diff, fresh.diff(oplog, info.from_vv, info.to_vv, report, linear));
    // No longer history is left to fall back on, so a second empty answer is an error.
    if (!diff) return base::Err(KelmError::decode_error("a sequence's history shows content no op of it inserted"));
  }
  // Cleared only now, since `linear` points into it for both diffs.
  elements_.clear();
  // Resolved from the history in ImportGreaterUpdates mode too (see the header): applied as a
  // checkout, since the state keeps an element's newer op against an Import diff alone.
  return std::pair(RawDiff{std::move(*diff)}, mode_ == CalcMode::ImportGreaterUpdates ? CalcMode::Checkout : mode_);
}

}  // namespace kelm
