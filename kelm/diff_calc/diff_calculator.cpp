#include "kelm/diff_calc/diff_calculator.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/oplog/changes_between.hpp"
#include "kelm/version/version_span_diff.hpp"

namespace kelm {
namespace {

constexpr std::string_view kDiffCalcTarget = "kelm_internal::diff_calc";

bool holds_kept_tracker(const ContainerCalculator& calc) {
  if (const auto* list = std::get_if<ListCalculator>(&calc)) return list->kept_version() != nullptr;
  if (const auto* text = std::get_if<RichtextCalculator>(&calc)) return text->kept_version() != nullptr;
  return false;
}

// The state applies each container's diff in the mode it was calculated in: an import keeps a
// map's newer write and records every write that arrives, a checkout only what differs.
DiffApplyMode apply_mode_of(CalcMode mode) {
  switch (mode) {
    case CalcMode::Checkout: return DiffApplyMode::Checkout;
    case CalcMode::Import: return DiffApplyMode::Import;
    case CalcMode::ImportGreaterUpdates: return DiffApplyMode::ImportGreaterUpdates;
    case CalcMode::Linear: return DiffApplyMode::Linear;
  }
  return DiffApplyMode::Checkout;
}

}  // namespace

// The working state of one pass, dropped at its end.
struct DiffCalculator::Pass {
  DiffCalculator& calc;
  const OpLog& oplog;
  const VersionVector& from_vv;
  const VersionVector& to_vv;
  const SharedArena* arena;
  const ContainerFilter& filter;
  CalcMode base_mode = CalcMode::Checkout;
  TrackingContext tracking{};
  std::vector<ContainerIdx> started{};
  std::unordered_set<ContainerIdx> started_set{};

  std::uint32_t depth_of(ContainerIdx idx) const { return arena ? arena->get_depth(idx) : 0; }

  // Feeds every op of the walk's changes that passes `skip`, each container started at `start`
  // in its mode the first time.
  template <class Skip>
  base::Result<void, KelmError> feed(CausalChangeIter& walk, const VersionVector& start, const Skip& skip,
                                     CalcMode mode, const ContainerIdxSet* import_set = nullptr) {
    // The containers of the change fed so far (a change touches few).
    std::vector<ContainerIdx> visited;
    // The last op's container and whether it is skipped: a run of ops of one container asks once.
    std::optional<ContainerIdx> last_container;
    bool last_skipped = false;
    while (auto item = walk.next()) {
      if (!*item) return base::Err((*item).error());
      const CausalChangeItem& it = **item;
      const Change& change = it.change.change();
      VersionVector& cell = *it.vv_before;
      visited.clear();
      // A run of single-op updates merges into one long change: the first op of the range is
      // found by its counter rather than by walking every op before it.
      auto first = std::partition_point(change.ops.begin(), change.ops.end(),
                                        [&](const Op& op) { return op_end(op) <= it.start; });
      for (auto op_it = first; op_it != change.ops.end() && op_it->counter < it.end; ++op_it) {
        const Op& op = *op_it;
        if (last_container != op.container) {
          last_container = op.container;
          last_skipped = skip(op.container);
        }
        if (last_skipped) continue;
        if (filter && !filter(op.container)) continue;
        const Counter end = op_end(op);
        if (end <= it.start) continue;
        const bool cut = op.counter < it.start || end > it.end;
        Op part;
        if (cut) {
          auto from_atom = static_cast<std::uint32_t>(std::max(op.counter, it.start) - op.counter);
          auto to_atom = static_cast<std::uint32_t>(std::min(end, it.end) - op.counter);
          part = op_slice(op, from_atom, to_atom);
        }
        const Op& fed = cut ? part : op;
        if (fed.counter > 0 && cell.get_or_zero(change.peer()) < fed.counter) cell.insert(change.peer(), fed.counter);
        CalculatorEntry& entry = calc.get_or_create_calculator(op.container, 0);
        // A known depth never changes: only an unknown one is asked for again.
        if (entry.depth == 0) entry.depth = depth_of(op.container);
        if ((started.empty() || started.back() != op.container) && started_set.insert(op.container).second) {
          started.push_back(op.container);
          const CalcMode start_mode = import_set && import_set->count(op.container) ? CalcMode::Import : mode;
          WF_TRY_VOID(start_tracking(entry.calculator, oplog, start, start_mode, tracking));
        }
        // An op made beside `from` or below it: the kept tracker may not serve as it is. Beside
        // a start narrowed to `from`, only the containers started in Import mode can be affected.
        if (!rebuild_flag_set(entry.calculator) && (!import_set || import_set->count(op.container))) {
          auto order = cell.partial_cmp(from_vv);
          if (!order || *order == VersionOrder::Less) set_rebuild_flag(entry.calculator);
        }
        // Both versions hold the op: the map's winner is the same at both.
        if (std::holds_alternative<MapCalculator>(entry.calculator)) {
          const Counter last = op_end(fed) - 1;
          if (last >= 0 && from_vv.get_or_zero(change.peer()) > last && to_vv.get_or_zero(change.peer()) > last) {
            continue;
          }
        }
        SlicedOp slice = SlicedOp::whole(change, fed);
        const bool first_of_change = std::find(visited.begin(), visited.end(), op.container) == visited.end();
        if (first_of_change) visited.push_back(op.container);
        WF_TRY_VOID(apply_change(entry.calculator, oplog, slice, first_of_change ? &cell : nullptr));
      }
    }
    return {};
  }
};

DiffCalculator::DiffCalculator(RetainMode mode) : retain_(mode == RetainMode::Persistent ? kPersistent : kOnceUnused) {}

CalculatorEntry& DiffCalculator::get_or_create_calculator(ContainerIdx idx, std::uint32_t depth) {
  if (uses_ != std::numeric_limits<std::uint64_t>::max()) ++uses_;
  auto found = table_.find(idx);
  if (found != table_.end()) {
    found->second.last_use = uses_;
    return found->second;
  }
  return table_.emplace(idx, CalculatorEntry{depth, new_container_calculator(idx), uses_}).first->second;
}

const CalculatorEntry* DiffCalculator::calculator(ContainerIdx idx) const {
  auto found = table_.find(idx);
  return found == table_.end() ? nullptr : &found->second;
}

std::size_t DiffCalculator::kept_trackers() const {
  std::size_t n = 0;
  for (const auto& [_, entry] : table_) n += holds_kept_tracker(entry.calculator);
  return n;
}

std::optional<VersionVector> DiffCalculator::held_by_kept_trackers(const OpLog& oplog,
                                                                   const ContainerIdxSet& containers) const {
  if (containers.empty()) return std::nullopt;
  std::optional<VersionVector> held;
  for (ContainerIdx idx : containers) {
    const CalculatorEntry* entry = calculator(idx);
    if (!entry) return std::nullopt;
    const VersionVector* kept = nullptr;
    if (const auto* text = std::get_if<RichtextCalculator>(&entry->calculator)) {
      kept = text->reusable_kept_version(oplog.vv());
    } else if (const auto* list = std::get_if<ListCalculator>(&entry->calculator); list && containers.size() == 1) {
      kept = list->reusable_kept_version(oplog.vv());
    }
    if (!kept) return std::nullopt;
    held = held ? vv_intersection(*held, *kept) : *kept;
  }
  return held;
}

std::vector<ContainerIdx> DiffCalculator::containers() const {
  std::vector<ContainerIdx> out;
  out.reserve(table_.size());
  for (const auto& [idx, _] : table_) out.push_back(idx);
  return out;
}

base::Result<CalculatedDiff, KelmError> DiffCalculator::calculate(const OpLog& oplog, const VersionVector& from_vv,
                                                                  const Frontiers& from, const VersionVector& to_vv,
                                                                  const Frontiers& to, const ShallowRootSeed* root,
                                                                  const SharedArena* arena,
                                                                  const ContainerFilter& filter) {
  WF_TRY(CalculatedResults results, calculate_results(oplog, from_vv, from, to_vv, to, root, arena, filter));
  CalculatedDiff out;
  out.mode = results.mode;
  out.worked_on = std::move(results.worked_on);
  out.batch = to_document_diff(std::move(results), to);
  return out;
}

base::Result<CalculatedDiff, KelmError> DiffCalculator::calculate_import(const OpLog& oplog, const VersionVector& from_vv,
                                                                         const Frontiers& from, const VersionVector& to_vv,
                                                                         const Frontiers& to, const ShallowRootSeed* root,
                                                                         const SharedArena* arena) {
  if (retain_ != kPersistent) panic(std::string(kUnreachable) + ": calculate_import on a Once calculator");
  importing_ = true;
  auto calculated = calculate(oplog, from_vv, from, to_vv, to, root, arena);
  importing_ = false;
  return calculated;
}

base::Result<CalculatedResults, KelmError> DiffCalculator::calculate_results(
    const OpLog& oplog, const VersionVector& from_vv, const Frontiers& from, const VersionVector& to_vv,
    const Frontiers& to, const ShallowRootSeed* root, const SharedArena* arena, const ContainerFilter& filter) {
  CalculatedResults out;
  if (from_vv == to_vv) return out;
  DiagnosticSpan span(kDiffCalcTarget, "DiffCalc", DiagnosticLevel::Info, [&] {
    return DiagnosticFields{{"before", debug_string(from_vv)}, {"after", debug_string(to_vv)}};
  });
  // An import that only adds to the state changes the containers of its new ops. Where each of
  // them keeps a tracker, a walk from any start would feed them only what they do not hold yet:
  // the walk takes the changes beyond what they all hold, and no start is looked for (whatever
  // mode it found, kept trackers answer in Checkout mode; a start narrowed to the source would
  // add the containers the source changed beside it, whose diffs are empty without new ops).
  std::optional<ContainerIdxSet> added;
  std::optional<VersionVector> held;
  if (retain_ == kPersistent && importing_ && !root && !filter && from_vv.ops_beyond(to_vv) == 0) {
    WF_TRY(ContainerIdxSet touched, containers_touched_between(oplog.store(), from_vv, to_vv));
    held = held_by_kept_trackers(oplog, touched);
    added = std::move(touched);
  }
  std::optional<ChangesBetween> walk;
  if (held) {
    WF_TRY(ChangesBetween beyond, oplog_changes_beyond(oplog, *held, to_vv));
    walk.emplace(std::move(beyond));
    // The start lowered below the branches is learnt afresh when next looked for.
    branch_start_ = {};
  } else {
    WF_TRY(ChangesBetween from_start, oplog_changes_between(oplog, from_vv, from, to_vv, to, std::nullopt, nullptr,
                                                            retain_ == kPersistent ? &branch_start_ : nullptr));
    walk.emplace(std::move(from_start));
  }
  ChangesBetween& between = *walk;
  // A walk that starts below `from` replays history both versions hold: only the containers that
  // differ between the versions are fed.
  std::optional<ContainerIdxSet> affected;
  if (held || !(between.start_vv == from_vv)) {
    if (!added) {
      WF_TRY(ContainerIdxSet touched, containers_touched_between(oplog.store(), from_vv, to_vv));
      added = std::move(touched);
    }
    affected = std::move(added);
  }
  Pass pass{*this, oplog, from_vv, to_vv, arena, filter};
  bool reset_after_use = false;
  switch (retain_) {
    case kPersistent: pass.base_mode = importing_ ? between.mode : CalcMode::Checkout; break;
    case kOnceUnused:
      retain_ = kOnceUsed;
      pass.base_mode = between.mode;
      reset_after_use = true;
      break;
    default: panic("DiffCalculator with retain_mode Once can only be used once");
  }
  out.mode = between.mode;
  pass.tracking.root = root;
  pass.tracking.seed_from_root = root && between.start_vv == root->vv;
  pass.tracking.from_start = from_vv.empty();
  pass.tracking.keep_history = retain_ == kPersistent && (!importing_ || between.mode != CalcMode::Linear);
  pass.tracking.keep_existing = retain_ == kPersistent && importing_;
  // Where the start was narrowed to the source, the containers the source changed beside it
  // start in Import mode. Going to a version that holds the source, the walk brings all they
  // need: the target's side of maps and counters (a map resolves its keys through the history
  // cache). Going back or beside, they are fed their whole history afterwards instead: the walk
  // lacks the source's own ops, which the diff must take back. Such a diff is exact and applies
  // in Checkout mode: in Import mode the state would keep the source's newer values (a movable
  // list element's set) that the target does not hold.
  const ContainerIdxSet no_import_set;
  const ContainerIdxSet& import_set = between.touched_containers ? *between.touched_containers : no_import_set;
  if (from_vv.ops_beyond(to_vv) != 0) out.narrowed = import_set;
  const ContainerIdxSet& narrowed = out.narrowed;
  WF_TRY_VOID(pass.feed(
      between.iter, between.start_vv,
      [&](ContainerIdx c) { return narrowed.count(c) != 0 || (affected && affected->count(c) == 0); }, pass.base_mode,
      between.touched_containers ? &import_set : nullptr));
  if (!narrowed.empty()) {
    std::vector<ContainerIdx> sorted(narrowed.begin(), narrowed.end());
    std::sort(sorted.begin(), sorted.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_u32() < b.to_u32(); });
    VersionVector both = from_vv;
    both.merge(to_vv);
    WF_TRY(Frontiers heads, oplog.dag().vv_to_frontiers(both));
    const VersionVector empty;
    const Frontiers none;
    for (ContainerIdx idx : sorted) {
      WF_TRY(ChangesBetween whole, root ? oplog_changes_between(oplog, root->vv, root->frontiers, both, heads, idx)
                                        : oplog_changes_between(oplog, empty, none, both, heads, idx));
      if (!pass.started_set.count(idx)) {
        // Started even without an op: the source's side may hold none of the container's ops.
        CalculatorEntry& entry = get_or_create_calculator(idx, 0);
        if (entry.depth == 0) entry.depth = pass.depth_of(idx);
        pass.started_set.insert(idx);
        pass.started.push_back(idx);
        WF_TRY_VOID(start_tracking(entry.calculator, oplog, whole.start_vv, CalcMode::Checkout, pass.tracking));
      }
      WF_TRY_VOID(pass.feed(whole.iter, whole.start_vv, [&](ContainerIdx c) { return c != idx; }, CalcMode::Checkout));
    }
  }
  if (uses_ != std::numeric_limits<std::uint64_t>::max()) ++uses_;

  std::vector<std::pair<std::uint32_t, ContainerIdx>> rounds;
  rounds.reserve(pass.started.size());
  for (ContainerIdx idx : pass.started) {
    auto found = table_.find(idx);
    if (found == table_.end()) panic(kUnwrapNone);
    found->second.last_use = uses_;
    rounds.emplace_back(found->second.depth, idx);
  }
  const DiffCalcVersionInfo info{from_vv, to_vv, from, to, between.start_vv, between.no_branch_below_start};
  std::unordered_set<ContainerID> bring_back;
  std::unordered_map<ContainerID, std::uint32_t> depths;
  ContainerDiffResults results;
  while (!rounds.empty()) {
    std::stable_sort(rounds.begin(), rounds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto round = std::move(rounds);
    rounds.clear();
    for (const auto& [_, idx] : round) {
      if (results.count(idx)) continue;
      auto found = table_.find(idx);
      if (found == table_.end()) panic(kUnwrapNone);
      CalculatorEntry& entry = found->second;
      std::uint32_t depth = entry.depth;
      if (depth == 0) {
        const std::uint32_t now = pass.depth_of(idx);
        if (now != 0) {
          // Known by now (a parent's diff registered it): taken in the next round, in depth order.
          entry.depth = now;
          rounds.emplace_back(now, idx);
          continue;
        }
      }
      bool brought = false;
      if (arena) {
        std::optional<ContainerID> id = arena->idx_to_id(idx);
        if (!id) panic(kUnwrapNone);
        brought = bring_back.erase(*id) != 0;
      }
      NewContainerContext ctx{bring_back, depths, depth, arena};
      entry.last_use = uses_;
      const bool reset = reset_after_use || (importing_ && !holds_kept_tracker(entry.calculator));
      DiagnosticSpan span(kDiffCalcTarget, "CalcDiff", DiagnosticLevel::Info, [&, at = idx] {
        std::optional<ContainerID> id = arena ? arena->idx_to_id(at) : std::nullopt;
        return DiagnosticFields{{"id", id ? debug_string(*id) : debug_string(at)}};
      });
      WF_TRY_VOID(calculate_container_diff(entry.calculator, idx, oplog, info, ctx, root, reset, brought, results));
    }
  }
  // Children the diffs hold that received no op: listed, with no diff of their own.
  while (arena && !bring_back.empty()) {
    auto left = std::move(bring_back);
    bring_back.clear();
    for (const ContainerID& id : left) {
      const ContainerIdx idx = arena->register_container(id);
      if (results.count(idx)) continue;
      auto depth = depths.find(id);
      if (depth == depths.end()) panic(kUnwrapNone);
      results.emplace(idx, DepthAndResult{depth->second, ContainerDiffResult{std::nullopt, idx, true, CalcMode::Checkout}});
      depths.erase(depth);
    }
  }
  out.worked_on = std::move(pass.started);
  out.results.reserve(results.size());
  for (auto& [idx, record] : results) {
    if (!pass.started_set.count(idx)) out.worked_on.push_back(idx);
    out.results.push_back(std::move(record.result));
  }
  return out;
}

base::Result<DocumentDiff, KelmError> calculate_once(const OpLog& oplog, const VersionVector& from_vv,
                                                     const Frontiers& from, const VersionVector& to_vv,
                                                     const Frontiers& to, const ShallowRootSeed* root,
                                                     const SharedArena* arena, std::vector<ContainerIdx>* worked_on) {
  DiffCalculator once(RetainMode::Once);
  WF_TRY(CalculatedDiff calculated, once.calculate(oplog, from_vv, from, to_vv, to, root, arena));
  if (worked_on) *worked_on = std::move(calculated.worked_on);
  return std::move(calculated.batch);
}

DocumentDiff to_document_diff(CalculatedResults&& results, const Frontiers& to) {
  DocumentDiff batch;
  batch.new_version = to;
  batch.by = TriggerKind::Import;
  std::vector<ContainerDiffResult*> kept;
  for (ContainerDiffResult& r : results.results) {
    if (r.diff && !raw_diff_is_empty(*r.diff)) kept.push_back(&r);
  }
  auto key = [&](const ContainerDiffResult* r) { return std::pair(results.narrowed.count(r->idx) != 0, r->idx.to_u32()); };
  std::sort(kept.begin(), kept.end(), [&](const auto* a, const auto* b) { return key(a) < key(b); });
  batch.diffs.reserve(kept.size());
  for (ContainerDiffResult* r : kept) {
    batch.diffs.push_back(ContainerDiff{r->idx, to_internal_diff(std::move(*r->diff)), apply_mode_of(r->mode)});
  }
  return batch;
}

}  // namespace kelm
