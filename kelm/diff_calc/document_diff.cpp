#include "kelm/diff_calc/document_diff.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "kelm/diff_calc/sequence_diffs.hpp"
#include "kelm/diff_calc/tree/tree_diff_cache.hpp"
#include "kelm/oplog/changes_between.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"

namespace kelm {
namespace {

struct OpsByContainer {
  std::map<std::uint32_t, std::vector<WalkedOp>> ops;
  std::map<std::uint32_t, std::set<std::string>> map_keys;
  // Containers the source changed beyond a start narrowed to the source (see oplog_changes_between).
  std::optional<ContainerIdxSet> touched;
  VersionVector start_vv;
  CalcMode mode = CalcMode::Checkout;
  bool start_is_critical = false;
};

// Every op from the versions' common start to either version, by container, with the version
// it was made at.
base::Result<OpsByContainer, KelmError> walk_ops(const OpLog& oplog, const VersionVector& from_vv,
                                                 const Frontiers& from, const VersionVector& to_vv,
                                                 const Frontiers& to, std::optional<ContainerIdx> filter) {
  WF_TRY(ChangesBetween between, oplog_changes_between(oplog, from_vv, from, to_vv, to, filter));
  OpsByContainer out;
  out.touched = std::move(between.touched_containers);
  out.start_vv = between.start_vv;
  out.mode = between.mode;
  out.start_is_critical = between.no_branch_below_start;
  while (auto item = between.iter.next()) {
    if (!*item) return base::Err((*item).error());
    const CausalChangeItem& it = **item;
    const Change& change = it.change.change();
    // A run of single-op updates merges into one long change: find the first op of the range
    // by its counter rather than walking every op before it.
    auto first = std::partition_point(change.ops.begin(), change.ops.end(),
                                      [&](const Op& op) { return op_end(op) <= it.start; });
    for (auto op_it = first; op_it != change.ops.end() && op_it->counter < it.end; ++op_it) {
      const Op& op = *op_it;
      Counter end = op_end(op);
      if (end <= it.start) continue;
      if (filter && op.container != *filter) continue;
      const std::uint32_t raw = op.container.to_u32();
      const ContainerKind kind = op.container.container_type().kind();
      // A map's diff reads its changed keys' winners from the history cache: it needs the keys
      // only, and not those of ops both versions hold (their winner is the same at both).
      if (kind == ContainerKind::Map) {
        (void)out.ops[raw];
        const auto* set = std::get_if<MapOp>(&op.content);
        const ID id{change.peer(), op.counter};
        if (set && !(from_vv.includes_id(id) && to_vv.includes_id(id))) out.map_keys[raw].insert(set->op->key.str());
        continue;
      }
      auto from_atom = static_cast<std::uint32_t>(std::max(op.counter, it.start) - op.counter);
      auto to_atom = static_cast<std::uint32_t>(std::min(end, it.end) - op.counter);
      Op part = (from_atom == 0 && to_atom == atom_len(op)) ? op : op_slice(op, from_atom, to_atom);
      // Only a sequence's replay checks its tracker out at the version each op was made at.
      VersionVector before;
      if (kind != ContainerKind::Counter && kind != ContainerKind::Tree) {
        before = *it.vv_before;
        if (part.counter > before.get_or_zero(change.peer())) before.insert(change.peer(), part.counter);
      }
      IdFull id{change.peer(), change.lamport + static_cast<Lamport>(part.counter - change.id.counter), part.counter};
      out.ops[raw].push_back(WalkedOp{std::move(part), id, std::move(before)});
    }
  }
  return out;
}

}  // namespace

namespace {

// The container's ops of the walk between two versions (from <= to), less what `from` holds.
base::Result<void, KelmError> replay_between(const OpLog& oplog, ContainerIdx idx, const VersionVector& from_vv,
                                             const Frontiers& from, const VersionVector& to_vv, const Frontiers& to,
                                             const ReplayedOpSink& apply) {
  WF_TRY(OpsByContainer walked, walk_ops(oplog, from_vv, from, to_vv, to, idx));
  for (WalkedOp& w : walked.ops[idx.to_u32()]) {
    // A walk that starts below `from` yields ops `from` holds too: only the part beyond it.
    const Counter known = from_vv.get_or_zero(w.id.peer);
    const Counter end = op_end(w.op);
    if (end <= known) continue;
    if (w.op.counter < known) {
      auto cut = static_cast<std::uint32_t>(known - w.op.counter);
      w.op = op_slice(w.op, cut, atom_len(w.op));
      w.id = IdFull{w.id.peer, w.id.lamport + cut, w.id.counter + static_cast<Counter>(cut)};
      w.before.insert(w.id.peer, w.id.counter);
    }
    WF_TRY_VOID(apply(w));
  }
  return {};
}

}  // namespace

base::Result<void, KelmError> replay_container_ops(const OpLog& oplog, ContainerIdx idx, const VersionVector& from_vv,
                                                   const VersionVector& to_vv, const ReplayedOpSink& apply) {
  WF_TRY(Frontiers from, oplog.dag().vv_to_frontiers(from_vv));
  WF_TRY(Frontiers to, oplog.dag().vv_to_frontiers(to_vv));
  return replay_between(oplog, idx, from_vv, from, to_vv, to, apply);
}

base::Result<void, KelmError> replay_container_history(const OpLog& oplog, ContainerIdx idx, const VersionVector& to_vv,
                                                       const ShallowRootSeed* root, const ReplayedOpSink& apply) {
  WF_TRY(Frontiers to, oplog.dag().vv_to_frontiers(to_vv));
  if (root) return replay_between(oplog, idx, root->vv, root->frontiers, to_vv, to, apply);
  return replay_between(oplog, idx, {}, {}, to_vv, to, apply);
}

base::Result<std::vector<WalkedOp>, KelmError> container_history(const OpLog& oplog, const VersionVector& from_vv,
                                                                 const VersionVector& to_vv,
                                                                 const ShallowRootSeed* root, ContainerIdx idx) {
  VersionVector both = from_vv;
  both.merge(to_vv);
  std::vector<WalkedOp> out;
  WF_TRY_VOID(replay_container_history(oplog, idx, both, root, [&](const WalkedOp& w) -> base::Result<void, KelmError> {
    out.push_back(w);
    return {};
  }));
  return out;
}

std::string debug_string(const DiffCalcVersionInfo& info) {
  return "DiffCalcVersionInfo { from_vv: " + debug_string(info.from_vv) + ", to_vv: " + debug_string(info.to_vv) +
         ", from_frontiers: " + debug_string(info.from_frontiers) + ", to_frontiers: " +
         debug_string(info.to_frontiers) + ", replay_base_vv: " + debug_string(info.replay_base_vv) +
         ", replay_base_is_critical: " + (info.replay_base_is_critical ? "true" : "false") + " }";
}

base::Result<DocumentDiff, KelmError> calc_document_diff(const OpLog& oplog,
                                                         const VersionVector& from_vv, const Frontiers& from,
                                                         const VersionVector& to_vv, const Frontiers& to,
                                                         const ShallowRootSeed* root) {
  WF_TRY(CalculatedDiff calculated, calc_document_diff_with(oplog, from_vv, from, to_vv, to, root, nullptr));
  return std::move(calculated.batch);
}

base::Result<CalculatedDiff, KelmError> calc_document_diff_with(const OpLog& oplog, const VersionVector& from_vv,
                                                                const Frontiers& from, const VersionVector& to_vv,
                                                                const Frontiers& to, const ShallowRootSeed* root,
                                                                KeptSequenceDiffs* kept) {
  CalculatedDiff out;
  DocumentDiff& batch = out.batch;
  batch.new_version = to;
  batch.by = TriggerKind::Import;
  if (from_vv == to_vv) return out;
  WF_TRY(OpsByContainer walked, walk_ops(oplog, from_vv, from, to_vv, to, std::nullopt));
  out.mode = walked.mode;
  const DiffCalcVersionInfo info{from_vv, to_vv, from, to, walked.start_vv, walked.start_is_critical};
  auto& by_container = walked.ops;
  auto& map_keys = walked.map_keys;
  // The ops of one container from the empty version on (from the root of a trimmed history), for
  // a diff that needs them all.
  auto full_walk_of = [&](ContainerIdx idx) -> base::Result<OpsByContainer, KelmError> {
    VersionVector both = from_vv;
    both.merge(to_vv);
    WF_TRY(Frontiers heads, oplog.dag().vv_to_frontiers(both));
    if (root) return walk_ops(oplog, root->vv, root->frontiers, both, heads, idx);
    return walk_ops(oplog, {}, {}, both, heads, idx);
  };
  // What the container held at the root of a trimmed history; null without one.
  auto state_at_root = [&](ContainerIdx idx) -> base::Result<ContainerState*, KelmError> {
    if (!root || !root->states->has_container(idx)) return static_cast<ContainerState*>(nullptr);
    return root->states->state_mut(idx);
  };
  // A walk that starts at the root replays onto the containers as they were there.
  const bool walk_starts_at_root = root && walked.start_vv == root->vv;
  auto full_walk = [&](ContainerIdx idx) -> base::Result<std::vector<WalkedOp>, KelmError> {
    WF_TRY(OpsByContainer all, full_walk_of(idx));
    return std::move(all.ops[idx.to_u32()]);
  };
  // A sequence op made on a version without all of the root (a change the trimmed history kept
  // beside its root) cannot be placed: the units deleted before the root are gone with their
  // history. Such a diff is refused rather than guessed.
  auto placeable = [&](const std::vector<WalkedOp>& ops) -> base::Result<void, KelmError> {
    if (!root) return {};
    for (const WalkedOp& w : ops) {
      auto order = w.before.partial_cmp(root->vv);
      if (!order || *order == VersionOrder::Less) return base::Err(KelmError::switch_to_version_before_shallow_root());
    }
    return {};
  };
  // A text or list diff; one that needs content from before the walk's start walks again.
  auto add_sequence_diff = [&](ContainerIdx idx, const std::vector<WalkedOp>& ops,
                               const auto& calc) -> base::Result<void, KelmError> {
    if (kept && !root && idx.container_type().kind() != ContainerKind::MovableList) {
      WF_TRY(std::optional<InternalDiff> known, kept->sequence_diff(oplog, idx, info));
      if (known) {
        const bool empty = std::visit([](const auto& d) {
          if constexpr (requires { changes_nothing(d); }) {
            return changes_nothing(d);
          } else {
            return true;
          }
        }, *known);
        if (!empty) batch.diffs.push_back(ContainerDiff{idx, std::move(*known), DiffApplyMode::Checkout});
        return {};
      }
    }
    WF_TRY_VOID(placeable(ops));
    WF_TRY(ContainerState * at_root, state_at_root(idx));
    WF_TRY(auto diff, walk_starts_at_root ? calc(oplog, ops, true, from_vv, to_vv, at_root)
                                          : calc(oplog, ops, from_vv.empty(), from_vv, to_vv, nullptr));
    if (!diff) {
      WF_TRY(std::vector<WalkedOp> all, full_walk(idx));
      WF_TRY_VOID(placeable(all));
      WF_TRY(diff, calc(oplog, all, true, from_vv, to_vv, at_root));
      // Walked from nothing, every unit has its op: a history that still shows content no op
      // inserted (a delete past the end, a mark's end without its start) is corrupt.
      if (!diff) return base::Err(KelmError::decode_error("a sequence's history shows content no op of it inserted"));
    }
    if (!changes_nothing(*diff)) batch.diffs.push_back(ContainerDiff{idx, std::move(*diff), DiffApplyMode::Checkout});
    return {};
  };
  auto add_diff = [&](ContainerIdx idx, const std::vector<WalkedOp>& ops,
                      const std::set<std::string>& touched_keys) -> base::Result<void, KelmError> {
    switch (idx.container_type().kind()) {
      case ContainerKind::Map: {
        std::vector<InternalString> keys;
        for (const std::string& k : touched_keys) keys.emplace_back(k);
        auto guard = oplog.history_cache().lock();
        WF_TRY(std::vector<MapValueChange> changed, guard->map_values_between(oplog.store(), idx, keys, from_vv, to_vv));
        MapDelta delta;
        for (MapValueChange& c : changed) {
          if (!c.value) {
            delta.emplace(c.key.str(), std::nullopt);
          } else {
            delta.emplace(c.key.str(), MapValue{std::move(c.value->value), c.value->idlp.lamport, c.value->idlp.peer});
          }
        }
        if (!delta.empty()) batch.diffs.push_back(ContainerDiff{idx, std::move(delta), DiffApplyMode::Checkout});
        break;
      }
      case ContainerKind::Counter: {
        double sum = 0;
        for (const WalkedOp& w : ops) {
          const auto* inc = std::get_if<CounterOp>(&w.op.content);
          if (!inc) continue;
          bool in_from = from_vv.includes_id(w.id.id()), in_to = to_vv.includes_id(w.id.id());
          if (in_to && !in_from) sum += inc->delta;
          if (in_from && !in_to) sum -= inc->delta;
        }
        if (sum != 0) batch.diffs.push_back(ContainerDiff{idx, CounterDiff{sum}, DiffApplyMode::Checkout});
        break;
      }
      case ContainerKind::Text: return add_sequence_diff(idx, ops, text_diff);
      case ContainerKind::List: return add_sequence_diff(idx, ops, list_diff);
      case ContainerKind::MovableList: return add_sequence_diff(idx, ops, movable_list_diff);
      case ContainerKind::Tree: {
        // Which moves take effect depends on every move of the tree, so the cache holds them all.
        WF_TRY(std::vector<WalkedOp> all, full_walk(idx));
        TreeDiffCache cache;
        if (root) {
          std::lock_guard<std::mutex> root_lock(root->reads->mutex());
          WF_TRY(std::vector<ShallowTreeNode> nodes, root->reads->tree_nodes(idx));
          for (const ShallowTreeNode& node : nodes) cache.add_root_op(tree_op_at_root(node), node.last_move);
        }
        for (const WalkedOp& w : all) {
          if (const auto* tree_op = std::get_if<TreeOp>(&w.op.content)) cache.add_op(tree_op->op, w.id);
        }
        TreeDelta delta = cache.checkout_diff(oplog.dag(), TreeVersion{from_vv, from}, TreeVersion{to_vv, to});
        if (!delta.empty()) batch.diffs.push_back(ContainerDiff{idx, std::move(delta), DiffApplyMode::Checkout});
        break;
      }
      case ContainerKind::Unknown: break;
    }
    return {};
  };
  // What the source changed beside a start narrowed to it is taken back by a walk from the
  // beginning when the target lacks some of the source: the narrowed walk holds only the
  // target's side of those containers. A target that holds the source needs only that side.
  const bool takes_back = walked.touched && from_vv.ops_beyond(to_vv) != 0;
  auto is_touched = [&](std::uint32_t raw) {
    return takes_back && walked.touched->count(ContainerIdx::from_u32(raw)) != 0;
  };
  // A walk that starts below `from` replays history both versions hold: a container that does
  // not differ between them is left out (a tree's cache would otherwise take its nodes out and
  // put them back).
  std::optional<ContainerIdxSet> affected;
  if (!(walked.start_vv == from_vv)) {
    WF_TRY(ContainerIdxSet differing, containers_touched_between(oplog.store(), from_vv, to_vv));
    affected = std::move(differing);
  }
  for (auto& [raw, ops] : by_container) {
    const ContainerIdx idx = ContainerIdx::from_u32(raw);
    if (affected && !affected->count(idx)) continue;
    if (!is_touched(raw)) WF_TRY_VOID(add_diff(idx, ops, map_keys[raw]));
  }
  if (takes_back) {
    std::vector<ContainerIdx> rest(walked.touched->begin(), walked.touched->end());
    std::sort(rest.begin(), rest.end(), [](ContainerIdx a, ContainerIdx b) { return a.to_u32() < b.to_u32(); });
    for (ContainerIdx idx : rest) {
      WF_TRY(OpsByContainer all, full_walk_of(idx));
      WF_TRY_VOID(add_diff(idx, all.ops[idx.to_u32()], all.map_keys[idx.to_u32()]));
    }
  }
  return out;
}

}  // namespace kelm
