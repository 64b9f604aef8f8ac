/*
 * Compares incoming changes with stored ones, sums up what a batch will need, and applies an
 * import straight to the state when it simply extends it. The overlap checks walk a counter range
 * and report the first conflicting op as a reused id. analyse_import_batch has to run before the
 * batch is stored, since it skips changes the log's version already covers. try_apply_directly
 * runs afterwards, comparing the log's new head with the one before the import.
 */
#include "kelm/oplog/import_checks.hpp"

#include <algorithm>

#include "kelm/oplog/dag/dag_walks.hpp"
#include "kelm/oplog/encoded_overlap.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm {

namespace {

// Compares the stretch from `at` to the end of the stored change or `to`, whichever comes first,
// and moves `at` there only when it matches. With `at` 3, a stored change ending at 10 and `to` 7,
// it compares 3 to 6 and leaves `at` at 7. The stored change must end after `at`, or the callers'
// walk would not advance.
base::Result<void, KelmError> check_against(const Change& stored, const Change& incoming, Counter& at, Counter to,
                                            const OpArenas& arenas) {
  Counter stop = std::min(stored.ctr_end(), to);
  if (auto c = overlap_conflict(stored, incoming, at, stop, arenas)) {
    return base::Err(KelmError::used_op_id(ID{incoming.id.peer, *c}));
  }
  at = stop;
  return {};
}

bool is_root_parent(const std::optional<TreeID>& parent) { return !parent || *parent == kDeletedTreeRoot; }

}  // namespace

// Relies on the stored changes being in counter order. For stored changes 0 to 4 and 5 to 8 and
// the range [3, 7), it compares 3 and 4 with the first, then 5 and 6 with the second.
base::Result<void, KelmError> check_known_overlap(std::span<const Change> stored, const Change& incoming,
                                                  Counter from, Counter to, const OpArenas& arenas) {
  Counter at = from;
  for (const Change& s : stored) {
    if (at >= to) break;
    if (s.ctr_end() <= at) continue;
    if (s.id.counter > at) break;  // a hole in the run: nothing to compare with
    WF_TRY_VOID(check_against(s, incoming, at, to, arenas));
  }
  return {};
}

base::Result<void, KelmError> check_known_overlap(const ChangeStore& store, const Change& incoming, Counter from,
                                                  Counter to, const OpArenas& arenas) {
  for (Counter at = from; at < to;) {
    const ID id{incoming.id.peer, at};
    // A block still held as bytes that ends inside the range is compared without parsing it
    // into the store; one whose ops do not decode is fetched and compared as a parsed block.
    if (auto block = store.unparsed_block_of(id); block && block->counter_end <= to) {
      // An unreadable header is passed on as null instead of ending the check here.
      auto header = block->bytes->header();
      EncodedOverlapResult r = check_known_overlap_encoded(block->bytes->bytes(), incoming, at, block->counter_end,
                                                           arenas.incoming, header ? *header : nullptr, arenas.lenient);
      if (r.kind == EncodedOverlap::Conflict) return base::Err(KelmError::used_op_id(r.conflict));
      if (r.kind == EncodedOverlap::NoConflict) {
        // The whole rest of the block matched, so the walk resumes at the next block; a result of
        // another kind falls through to the parsed comparison below.
        at = block->counter_end;
        continue;
      }
    }
    auto stored = store.get_change(id);
    if (!stored) break;
    WF_TRY_VOID(check_against(stored->change(), incoming, at, to, arenas));
  }
  return {};
}

bool depends_on_trimmed_history(const ChangeDag& dag, const Change& change) {
  const VersionVector& shallow = dag.shallow_start_vv();
  if (shallow.empty()) return false;
  // A change without deps starts from the empty version, which lies before a trimmed start.
  if (change.deps.is_empty()) return true;
  for (ID dep : change.deps.heads()) {
    if (shallow.includes_id(dep)) return true;
  }
  auto vv = dag.frontiers_to_vv(change.deps);
  // Deps that cannot be turned into a version are not counted as trimmed.
  if (!vv) return false;
  auto order = vv->partial_cmp(shallow);
  // No order means the deps' version is concurrent with the start. That counts as trimmed here,
  // whereas frontiers_before_shallow_start accepts only an earlier version.
  return !order || *order == VersionOrder::Less;
}

bool is_order_sensitive_op(const Op& op, bool only_ordering_ops) {
  ContainerType type = op.container.container_type();
  bool sequence_or_tree = type == ContainerType::list() || type == ContainerType::text() ||
                          type == ContainerType::tree() || type == ContainerType::movable_list();
  if (!only_ordering_ops) return sequence_or_tree;
  if (type == ContainerType::text()) return std::holds_alternative<StyleEnd>(op.content);
  if (type == ContainerType::movable_list()) {
    return std::holds_alternative<ListMove>(op.content) || std::holds_alternative<ListSet>(op.content);
  }
  if (type == ContainerType::tree()) {
    const auto* tree = std::get_if<TreeOp>(&op.content);
    // Content that is not a TreeOp gives no order to depend on.
    if (!tree) return false;
    bool creates_or_moves = tree->op->kind == TreeOpKind::Create || tree->op->kind == TreeOpKind::Move;
    return !(creates_or_moves && is_root_parent(tree->op->parent));
  }
  return false;
}

base::Result<ImportBatchSummary, KelmError> analyse_import_batch(const OpLog& log, std::span<const Change> changes,
                                                                 bool only_ordering_ops) {
  ImportBatchSummary summary;
  auto any_sensitive = [&](const Change& c) {
    return std::any_of(c.ops.begin(), c.ops.end(), [&](const Op& op) { return is_order_sensitive_op(op, only_ordering_ops); });
  };
  for (const Change& c : changes) {
    // The log already has the whole change; one that is only partly known goes on and is judged by
    // all its ops.
    if (log.vv().get_or_zero(c.id.peer) >= c.ctr_end()) continue;
    if (depends_on_trimmed_history(log.dag(), c)) {
      summary.depends_on_trimmed = true;
      // Such a change sets only its own flag and adds nothing to the other two.
      continue;
    }
    summary.order_sensitive = summary.order_sensitive || any_sensitive(c);
    if (log.dag().next_lamport_strict(c.deps)) summary.has_applicable = true;
  }
  // Waiting changes that become insertable with this batch count as well.
  if (!summary.order_sensitive && summary.has_applicable) {
    // Looks through the waiting changes whatever dep they wait for, so order_sensitive may turn
    // true because of one that this batch does not release.
    for (const auto& [peer, lists] : log.pending().by_missing_dep) {
      for (const auto& [counter, list] : lists) {
        for (const PendingEntry& e : list) summary.order_sensitive = summary.order_sensitive || any_sensitive(*e.change);
      }
    }
  }
  return summary;
}

base::Result<bool, KelmError> try_apply_directly(OpLog& log, DirectImportState& state,
                                                 const Frontiers& previous_latest, bool emit,
                                                 bool scope_is_callers) {
  // A rollback scope could undo the op log's part of the import but not the state's.
  if (log.scope_open() && !scope_is_callers) return false;
  // The state must stand exactly where the log stood before the import, or the new changes would
  // not be all it lacks.
  if (!(state.frontiers() == previous_latest)) return false;
  if (!log.dag().shallow_start_vv().empty()) return false;
  // A block the store could not parse holds history the state never got.
  WF_TRY_VOID(log.store().check_block_failure());
  if (!log.frontiers().as_single()) return false;
  auto [ancestor, mode] = common_ancestor_and_mode(log.dag(), previous_latest, log.frontiers());
  // If the head was 1:4 and the import adds 1:5 to 1:7 on top of it, the common ancestor is 1:4
  // and the mode Linear. A concurrent change would leave a second head and be turned away above.
  if (!ancestor || !(*ancestor == previous_latest) || mode != CalcMode::Linear) return false;
  auto known_vv = log.dag().frontiers_to_vv(previous_latest);
  if (!known_vv) return false;
  auto items = import_changes_after_frontiers(log, previous_latest, *known_vv);
  if (!items) return false;
  // All items are checked before the first is applied, so a refusal or an error cannot leave the
  // state half updated.
  WF_TRY(bool direct, import_check_ops_direct(state, *items));
  if (!direct) return false;
  import_apply_ops_direct(state, *items);
  state.after_direct_import(*items, emit);
  // From here the state's version matches the log's head again, which the next direct import
  // requires.
  state.set_frontiers(log.frontiers());
  return true;
}

}  // namespace kelm
