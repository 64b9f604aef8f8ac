#include "kelm/diff_calc/sequence_calculator.hpp"

#include <string>
#include <type_traits>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

bool covers(const VersionVector& a, const VersionVector& b) {
  auto order = a.partial_cmp(b);
  return order && *order != VersionOrder::Less;
}


void report_list_children(const ListRawDiff& diff, NewContainerContext& ctx) {
  for (const ListRawItem& item : diff) {
    if (item.kind != ListRawItem::Kind::Insert) continue;
    for (std::uint32_t i = item.start; i < item.end; ++i) {
      const KelmValue& v = (*item.values)[i];
      if (v.is_container()) report_new_container(ctx, v.as_container());
    }
  }
}

template <class Replay>
std::optional<RawDiff> diff_of(Replay& replay, const VersionVector& from_vv, const VersionVector& to_vv,
                               SequenceWalk walk) {
  if (!replay.whole()) return std::nullopt;
  auto diff = replay.diff(from_vv, to_vv, walk);
  if (!diff) return std::nullopt;
  return RawDiff{std::move(*diff)};
}

}  // namespace

template <class Replay>
base::Result<void, KelmError> SequenceCalculator<Replay>::start_tracking(const OpLog& oplog, const VersionVector& start,
                                                                        CalcMode mode, const TrackingContext& tracking) {
  rebuild_ = false;
  root_ = tracking.root;
  // A trimmed history may hold a mark's start only in the root's state, which the tracker's
  // seed reads: a text replays there.
  const bool linear_allowed = !std::is_same_v<Replay, TextReplay> || !tracking.root;
  const bool keep = tracking.keep_history || (tracking.keep_existing && kept_version() && !kept_failed_);
  if (mode == CalcMode::Linear && !keep && linear_allowed) {
    linear_.emplace();
    replay_.reset();
    kept_ = false;
    // Started on a trimmed history's root state, the delta does not know the sequence's length.
    from_start_ = tracking.from_start && !tracking.seed_from_root;
    return {};
  }
  linear_.reset();
  if (keep && !tracking.root) {
    // A tracker whose ops the op log no longer holds all of (emptied, a rolled-back import) is
    // dropped.
    if (!replay_ || !kept_ || kept_failed_ || !covers(oplog.vv(), held_)) {
      replay_.emplace();
      kept_ = true;
      kept_failed_ = false;
      held_ = VersionVector();
    }
    if (covers(held_, start)) return {};
    // The ops below the walk's start that the tracker lacks.
    VersionVector up_to = held_;
    up_to.merge(start);
    auto replayed = replay_container_ops(oplog, idx_, held_, up_to, [&](const WalkedOp& w) {
      replay_->checkout(w.before);
      return replay_->apply_one(w.op, w.id, true);
    });
    // A tracker that cannot take them is built afresh when the diff is taken.
    if (!replayed) {
      kept_failed_ = true;
      return {};
    }
    held_ = std::move(up_to);
    return {};
  }
  replay_.emplace();
  if constexpr (std::is_same_v<Replay, TextReplay>) replay_->look_up_styles_in(&oplog);
  kept_ = false;
  kept_failed_ = false;
  from_start_ = tracking.from_start;
  if (tracking.seed_from_root) {
    WF_TRY(const ContainerState* at_root, container_state_at_root(tracking.root, idx_));
    WF_TRY_VOID(replay_->seed(at_root));
    from_start_ = true;
  }
  return {};
}

template <class Replay>
const VersionVector* SequenceCalculator<Replay>::reusable_kept_version(const VersionVector& log_vv) const {
  return kept_version() && !kept_failed_ && covers(log_vv, held_) ? &held_ : nullptr;
}

template <class Replay>
base::Result<void, KelmError> SequenceCalculator<Replay>::apply_change(const OpLog& oplog, const SlicedOp& slice,
                                                                      const VersionVector* version) {
  if (linear_) {
    if (version) WF_TRY_VOID(check_placeable(root_, *version));
    if constexpr (std::is_same_v<Replay, TextReplay>) {
      return linear_->apply(oplog, slice, from_start_);
    } else {
      return linear_->apply(slice, from_start_);
    }
  }
  if (!replay_) panic(std::string(kUnreachable) + ": apply_change before start_tracking");
  const Op& op = slice.op();
  if (!kept_) {
    if (version) {
      WF_TRY_VOID(check_placeable(root_, *version));
      replay_->checkout(*version);
    }
    return replay_->apply_one(op, slice.id_full_start(), from_start_);
  }
  if (kept_failed_) return {};
  // Only the part the kept tracker does not hold yet.
  const Counter known = held_.get_or_zero(slice.peer);
  const Counter first = slice.counter_start();
  const Counter end = saturating_counter_add(first, slice.end - slice.start);
  if (end <= known) {
    // The change's version still places its later ops that the tracker lacks.
    if (version) skipped_version_ = *version;
    return {};
  }
  const auto cut = static_cast<std::uint32_t>(std::max(known, first) - op.counter);
  const Counter at = op.counter + static_cast<Counter>(cut);
  if (version && cut == slice.start) {
    replay_->checkout(*version);
  } else if (version || skipped_version_) {
    VersionVector before = version ? *version : *skipped_version_;
    if (before.get_or_zero(slice.peer) < at) before.insert(slice.peer, at);
    replay_->checkout(before);
  }
  skipped_version_.reset();
  const bool whole_op = cut == 0 && slice.end == atom_len(op);
  auto applied = whole_op ? replay_->apply_one(op, slice.id_full_start(), true)
                          : replay_->apply_one(op_slice(op, cut, slice.end), IdFull{slice.peer, slice.lamport + cut, at}, true);
  if (!applied) kept_failed_ = true;
  held_.extend_to_include_end(slice.peer, end);
  return {};
}

template <class Replay>
base::Result<Replay, KelmError> rebuild_tracker(const OpLog& oplog, ContainerIdx idx, const VersionVector& to,
                                                const ShallowRootSeed* root) {
  WF_TRY(const ContainerState* at_root, container_state_at_root(root, idx));
  Replay fresh;
  WF_TRY_VOID(fresh.seed(at_root));
  WF_TRY_VOID(replay_container_history(oplog, idx, to, root, [&](const WalkedOp& w) -> base::Result<void, KelmError> {
    WF_TRY_VOID(check_placeable(root, w.before));
    fresh.checkout(w.before);
    return fresh.apply_one(w.op, w.id, true);
  }));
  return fresh;
}

template <class Replay>
bool SequenceCalculator<Replay>::must_rebuild(const DiffCalcVersionInfo& info) const {
  // Replayed from the first op (or the root), the tracker holds every op of both versions.
  if (kept_ || from_start_) return false;
  // A trimmed history keeps changes beside its root that a replay from the root cannot place;
  // the walk starts at or above the root, and only a diff that shows content the tracker never
  // saw is replayed from there.
  if (root_) return false;
  // Otherwise the tracker's unknown run stands for the content at the walk's start: it tells
  // nothing of what `from` deleted and `to` shows, nor of content an op made beside `from` saw.
  const bool suspect = !info.replay_base_is_critical && (!(info.replay_base_vv == info.from_vv) || rebuild_);
  bool from_not_in_to = false;
  for (const auto& [peer, counter] : info.from_vv) {
    if (counter > std::max<Counter>(0, info.to_vv.get_or_zero(peer))) from_not_in_to = true;
  }
  if constexpr (std::is_same_v<Replay, TextReplay>) {
    return suspect || from_not_in_to;
  } else {
    // A list's tracker also answers a step back, unless a delete of it took units it never saw.
    return suspect || (from_not_in_to && replay_->deleted_unknown());
  }
}

template <class Replay>
base::Result<std::optional<RawDiff>, KelmError> SequenceCalculator<Replay>::rebuilt_diff(const OpLog& oplog,
                                                                                         const DiffCalcVersionInfo& info) {
  VersionVector both = info.from_vv;
  both.merge(info.to_vv);
  WF_TRY(Replay rebuilt, rebuild_tracker<Replay>(oplog, idx_, both, root_));
  std::optional<RawDiff> diff = diff_of(rebuilt, info.from_vv, info.to_vv, SequenceWalk::AllSpans);
  // The rebuilt tracker serves the calculations that follow.
  replay_ = std::move(rebuilt);
  kept_failed_ = false;
  if (kept_) {
    held_ = std::move(both);
  } else {
    from_start_ = true;
  }
  return diff;
}

template <class Replay>
base::Result<std::pair<RawDiff, CalcMode>, KelmError> SequenceCalculator<Replay>::calculate_diff(
    const OpLog& oplog, const DiffCalcVersionInfo& info, NewContainerContext& ctx) {
  if (linear_) {
    RawDiff composed{linear_->take()};
    if (const auto* list = std::get_if<ListRawDiff>(&composed.value)) report_list_children(*list, ctx);
    return std::pair(std::move(composed), CalcMode::Linear);
  }
  if (!replay_) panic(std::string(kUnreachable) + ": calculate_diff before start_tracking");
  std::optional<RawDiff> diff;
  if (!kept_failed_ && !must_rebuild(info)) {
    diff = diff_of(*replay_, info.from_vv, info.to_vv, kept_ ? SequenceWalk::ChangedSpans : SequenceWalk::AllSpans);
  }
  // What the tracker cannot answer, the container's whole history does.
  if (!diff) {
    WF_TRY(diff, rebuilt_diff(oplog, info));
    // Walked from nothing, every unit has its op: a history that still shows content no op
    // inserted (a delete past the end) is corrupt.
    if (!diff) return base::Err(KelmError::decode_error("a sequence's history shows content no op of it inserted"));
  }
  if (const auto* list = std::get_if<ListRawDiff>(&diff->value)) report_list_children(*list, ctx);
  return std::pair(std::move(*diff), CalcMode::Checkout);
}

base::Result<TextReplay, KelmError> rebuild_text_tracker(const OpLog& oplog, ContainerIdx idx, const VersionVector& to,
                                                         const ShallowRootSeed* root) {
  return rebuild_tracker<TextReplay>(oplog, idx, to, root);
}

template class SequenceCalculator<TextReplay>;
template class SequenceCalculator<ListReplay>;

}  // namespace kelm
