// The start of a replay between two versions and the causal walk from it (see
// changes_between.hpp).
//
// Where the start differs from the plain common-ancestor rule, and why:
// - The graph's common ancestor is taken as the start only when the graph reports the target
//   as a chain from the source (Linear); every other start comes from lowering the intersection
//   below the branches. Taking the ancestor whatever the mode gave wrong values: in the random
//   histories of the trimmed-history test (seed 2), a trimmed copy checked out at [6@3, 9@4]
//   showed a list element's map as {} where the whole history shows {"at": 7}.
// - When a change's deps reach outside the graph (into a trimmed history) the lowering stops and
//   the start is the graph's common ancestor, or the kept history's root when there is none:
//   the graph's second answer to where a replay between the two starts.
// - A start below the kept history's root, or beside it, is moved to the root. A start beside it
//   lacks some of the root's ops, and all but the root's own ops are trimmed: the walk would
//   ask the store for changes it no longer holds, and the diff would fail.
// - The lowered start is remembered (BranchStartMemo) so that two authors' edits arriving one
//   transaction at a time do not walk everything both did since they last met at each import.
//   A remembered start is one no change beyond it was made strictly below, within both
//   versions, so a replay from it gives what a replay from a fresh lowering gives.
#include "kelm/oplog/changes_between.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "kelm/core/panic.hpp"
#include "kelm/version/version_span_diff.hpp"

namespace kelm {

namespace {

using Spans = VersionSpanDiff::Spans;

bool is_less(const VersionVector& a, const VersionVector& b) {
  auto order = a.partial_cmp(b);
  return order && *order == VersionOrder::Less;
}

// Whether a holds every op of b.
bool covers(const VersionVector& a, const VersionVector& b) {
  auto order = a.partial_cmp(b);
  return order && *order != VersionOrder::Less;
}

// Equal counters, entries of 0 or less counting as absent.
bool same_counters(const VersionVector& a, const VersionVector& b) {
  auto covers = [](const VersionVector& x, const VersionVector& y) {
    for (const auto& [peer, counter] : x) {
      if (counter > 0 && y.get_or_zero(peer) != counter) return false;
    }
    return true;
  };
  return covers(a, b) && covers(b, a);
}

// Per peer the smaller counter; peers that drop to 0 or below leave.
VersionVector per_peer_min(const VersionVector& a, const VersionVector& b) {
  VersionVector out;
  for (const auto& [peer, counter] : a) {
    Counter smaller = std::min(counter, b.get_or_zero(peer));
    if (smaller > 0) out.insert(peer, smaller);
  }
  return out;
}

std::vector<std::pair<PeerID, CounterSpan>> sorted_spans(const Spans& spans) {
  std::vector<std::pair<PeerID, CounterSpan>> out(spans.begin(), spans.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// Calls visit with every stored change that meets [start, end) of a peer, in counter order.
template <class Visit>
base::Result<void, KelmError> visit_changes(const ChangeStore& store, PeerID peer, Counter start, Counter end,
                                            Visit&& visit) {
  for (Counter at = start; at < end;) {
    auto ref = store.get_change(ID{peer, at});
    if (!ref) return base::Err(store.missing_change_error(ID{peer, at}));
    WF_TRY(bool go_on, visit(ref->change()));
    if (!go_on) break;
    at = ref->change().ctr_end();
  }
  return {};
}

bool change_touches(const Change& change, ContainerIdx container) {
  return std::any_of(change.ops.begin(), change.ops.end(), [&](const Op& op) { return op.container == container; });
}

// The source version with every container of the target's additions already present in it, when
// the two sides share no sequence container: replaying only the target's additions from the
// source then gives the same result as replaying from the common ancestor.
base::Result<std::optional<ContainerIdxSet>, KelmError> narrowed_start(const OpLog& oplog, const VersionVector& from_vv,
                                                                      const Frontiers& from_frontiers,
                                                                      const VersionVector& to_vv,
                                                                      const VersionVector& to_union) {
  const ChangeDag& dag = oplog.dag();
  WF_TRY(auto deps, collect_dep_frontiers_in_spans(oplog, from_vv, from_frontiers, to_vv));
  if (!deps || deps->empty()) return std::optional<ContainerIdxSet>();
  VersionVector lower = from_vv;
  for (const Frontiers& f : *deps) {
    auto vv = dag.frontiers_to_vv(f);
    if (!vv) return std::optional<ContainerIdxSet>();
    lower = per_peer_min(lower, *vv);
  }
  if (!dag.shallow_start_vv().empty() && !covers(lower, dag.shallow_start_vv())) return std::optional<ContainerIdxSet>();
  // lower <= from_vv <= to_union per peer, so each call sees one direction only.
  WF_TRY(ContainerIdxSet source_side, containers_touched_between(oplog.store(), from_vv, lower));
  WF_TRY(ContainerIdxSet target_side, containers_touched_between(oplog.store(), to_union, from_vv));
  if (!source_side.empty() && any_shared_sequence_container(source_side, target_side)) {
    return std::optional<ContainerIdxSet>();
  }
  return std::optional<ContainerIdxSet>(std::move(source_side));
}

// The version just before the part of c above `at` (c's deps, its own peer up to that part).
std::optional<VersionVector> version_before_part(const ChangeDag& dag, const Change& c, const VersionVector& at) {
  auto before = dag.frontiers_to_vv(c.deps);
  if (!before) return std::nullopt;
  Counter own = std::max(c.ctr_start(), at.get_or_zero(c.peer()));
  if (own >= 1) before->extend_to_include_end(c.peer(), own);
  return before;
}

// The lowered start of the last walk, when it is this walk's too. The lowering finds a version
// S below the intersection such that no change of the union beyond S was made on a version
// below S; the checks here ask for more, that every change was made on a version holding S.
// The memo holds S for an intersection X and a union T; this walk goes from a source holding T (the
// state moved there, and on by local commits) to a target holding the source, and its new changes N
// are those of the target beyond the source. S stays the answer when (a) every change beyond T was
// made on a version holding S, and (b) the answer lies within X. For (b): every answer lies within
// U, the source lowered per peer to what the changes of N saw of the other peers; a peer p that the
// source holds more of than X is brought within X by a change of N of another peer that saw no more
// of p than X holds, or by any change of X beyond U of another peer (its deps lie within X, and the
// answer lies below it). An answer within X is one for X and T, so at most S, and S itself is one
// by (a).
std::optional<Frontiers> start_from_memo(const OpLog& oplog, BranchStartMemo& memo, const VersionVector& from_vv,
                                         const VersionVector& to_union) {
  const ChangeDag& dag = oplog.dag();
  if (memo.epoch != dag.history_epoch() || !dag.shallow_start_vv().empty() || !covers(from_vv, memo.target)) {
    return std::nullopt;
  }
  // Calls take(c, version before c's part above `at`) for every change of to_union beyond `below`.
  auto each_change_beyond = [&](const VersionVector& below, const VersionVector& at, auto&& take) {
    for (const auto& [peer, span] : sorted_spans(vv_diff(to_union, below).only_in_self)) {
      bool go_on = true;
      auto visited = visit_changes(oplog.store(), peer, span.min(), span.norm_end(),
                                   [&](const Change& c) -> base::Result<bool, KelmError> {
                                     auto before = version_before_part(dag, c, at);
                                     go_on = before && take(c, std::move(*before));
                                     return go_on;
                                   });
      if (!visited || !go_on) return false;
    }
    return true;
  };
  const bool above_start = each_change_beyond(memo.target, memo.start, [&](const Change&, VersionVector before) {
    return covers(before, memo.start);
  });
  if (!above_start) return std::nullopt;
  VersionVector bound = from_vv;  // U
  std::vector<std::pair<PeerID, VersionVector>> seen_by_new;
  const bool bounded = each_change_beyond(from_vv, from_vv, [&](const Change& c, VersionVector before) {
    bound = per_peer_min(bound, before);
    seen_by_new.emplace_back(c.peer(), std::move(before));
    return true;
  });
  if (!bounded) return std::nullopt;
  for (const auto& [peer, counter] : from_vv) {
    const Counter within = memo.common.get_or_zero(peer);
    if (counter <= within) continue;
    bool held = std::any_of(seen_by_new.begin(), seen_by_new.end(), [&, p = peer](const auto& seen) {
      return seen.first != p && seen.second.get_or_zero(p) <= within;
    });
    for (auto it = memo.common.begin(); !held && it != memo.common.end(); ++it) {
      held = it->first != peer && bound.get_or_zero(it->first) < it->second;
    }
    if (!held) return std::nullopt;
  }
  memo.common = from_vv;
  memo.target = to_union;
  ++memo.reused;
  return memo.start_frontiers;
}

// Lowers the intersection of both versions until no change above it branches off below it.
base::Result<Frontiers, KelmError> start_below_every_branch(const OpLog& oplog, const VersionVector& from_vv,
                                                            const Frontiers& from_frontiers,
                                                            const VersionVector& to_vv,
                                                            const Frontiers& to_frontiers,
                                                            const VersionVector& to_union, BranchStartMemo* memo) {
  const ChangeDag& dag = oplog.dag();
  VersionVector common = vv_intersection(from_vv, to_vv);
  if (common.empty()) return Frontiers();
  // The memo answers a walk from its union to a target holding it, whose intersection is the
  // source itself.
  const bool memo_applies = memo && dag.shallow_start_vv().empty() && covers(to_vv, from_vv);
  if (memo_applies) {
    if (auto kept = start_from_memo(oplog, *memo, from_vv, to_union)) return std::move(*kept);
  }
  const VersionVector intersection = memo_applies ? common : VersionVector();
  std::vector<std::pair<PeerID, CounterSpan>> stack = sorted_spans(vv_diff(to_union, common).only_in_self);
  bool deps_outside_graph = false;
  while (!stack.empty() && !deps_outside_graph && !common.empty()) {
    auto [peer, span] = stack.back();
    stack.pop_back();
    WF_TRY_VOID(visit_changes(oplog.store(), peer, span.min(), span.norm_end(),
                              [&](const Change& c) -> base::Result<bool, KelmError> {
                                auto branch = dag.frontiers_to_vv(c.deps);
                                if (!branch) {
                                  deps_outside_graph = true;
                                  return false;
                                }
                                Counter own = std::max(c.ctr_start(), common.get_or_zero(c.peer()));
                                if (own >= 1) branch->extend_to_include_end(c.peer(), own);
                                // A change made on a version below the start lowers it.
                                if (!is_less(*branch, common)) return true;
                                VersionVector lowered = per_peer_min(common, *branch);
                                auto more = sorted_spans(vv_diff(common, lowered).only_in_self);
                                stack.insert(stack.end(), more.begin(), more.end());
                                common = std::move(lowered);
                                return !common.empty();
                              }));
  }
  if (deps_outside_graph) {
    if (common.empty()) return Frontiers();
    // The deps reach into a trimmed history: fall back to the graph's own common ancestor, and
    // below that to the start of the kept history.
    auto found = common_ancestor_and_mode(dag, from_frontiers, to_frontiers).first;
    return found ? std::move(*found) : dag.shallow_start_frontiers();
  }
  Frontiers start;
  if (!common.empty()) {
    WF_TRY(Frontiers heads, dag.vv_to_frontiers(common));
    start = std::move(heads);
  }
  if (memo_applies) {
    *memo = BranchStartMemo{dag.history_epoch(), intersection, to_union, std::move(common), start, memo->reused};
  }
  return start;
}

}  // namespace

base::Result<std::optional<std::vector<Frontiers>>, KelmError> collect_dep_frontiers_in_spans(
    const OpLog& oplog, const VersionVector& from_vv, const Frontiers& from_frontiers, const VersionVector& to_vv) {
  using Out = std::optional<std::vector<Frontiers>>;
  const ChangeDag& dag = oplog.dag();
  std::vector<Frontiers> result;
  bool outside_graph = false;
  for (const auto& [span_peer, span] : sorted_spans(vv_diff(from_vv, to_vv).only_in_other)) {
    const PeerID peer = span_peer;  // captured below; clang 14 cannot capture a structured binding
    const Counter start = span.start;
    WF_TRY_VOID(visit_changes(oplog.store(), peer, start, span.end, [&](const Change& c) -> base::Result<bool, KelmError> {
      Frontiers entry;
      if (c.ctr_start() < start) {
        entry = Frontiers::from_id(ID{peer, start - 1});
      } else if (c.ctr_start() > 0) {
        for (ID dep : c.deps.heads()) {
          if (dep.peer != peer) entry.push(dep);
        }
        entry.push(ID{peer, c.ctr_start() - 1});
      } else {
        entry = c.deps;
      }
      if (entry == from_frontiers) return true;
      for (ID id : entry.heads()) {
        if (!from_vv.includes_id(id)) return true;
      }
      auto vv = dag.frontiers_to_vv(entry);
      if (!vv) {
        outside_graph = true;
        return false;
      }
      if (is_less(*vv, from_vv)) result.push_back(std::move(entry));
      return true;
    }));
    if (outside_graph) return Out();
  }
  return Out(std::move(result));
}

base::Result<ChangesBetween, KelmError> oplog_changes_between(const OpLog& oplog, const VersionVector& from_vv,
                                                              const Frontiers& from_frontiers,
                                                              const VersionVector& to_vv,
                                                              const Frontiers& to_frontiers,
                                                              std::optional<ContainerIdx> filter,
                                                              const ContainerTable* arena, BranchStartMemo* memo) {
  const ChangeDag& dag = oplog.dag();
  VersionVector to_union = from_vv;
  for (const auto& [peer, counter] : to_vv) {
    if (counter > 0) to_union.extend_to_include_end(peer, counter);
  }
  const auto to_vs_from = to_vv.partial_cmp(from_vv);
  const bool target_adds = !to_vs_from || *to_vs_from == VersionOrder::Greater;
  const CalcMode compared = target_adds ? CalcMode::Import : CalcMode::Checkout;

  std::optional<ContainerIdxSet> touched;
  if (target_adds) {
    WF_TRY(auto narrowed, narrowed_start(oplog, from_vv, from_frontiers, to_vv, to_union));
    touched = std::move(narrowed);
  }

  std::optional<Frontiers> start;
  CalcMode mode = compared;
  if (touched) {
    start = from_frontiers;
    mode = CalcMode::ImportGreaterUpdates;
  } else if (to_frontiers.is_empty()) {
    start = Frontiers();
  } else if (!checkout_without_ancestor_walk(dag, from_frontiers, to_frontiers)) {
    auto [found, reported] = common_ancestor_and_mode(dag, from_frontiers, to_frontiers);
    if (reported != CalcMode::Checkout) mode = reported;
    // Only a chain from the source is sure to hold no change made beside part of the ancestor:
    // a sequence replay from the ancestor would place such a change among units its author
    // never saw, so every other start is checked and lowered below those branches.
    if (reported == CalcMode::Linear) start = std::move(found);
  }
  if (!start) {
    WF_TRY(Frontiers lowered,
           start_below_every_branch(oplog, from_vv, from_frontiers, to_vv, to_frontiers, to_union, memo));
    start = std::move(lowered);
  }

  VersionVector start_vv;
  if (!from_frontiers.is_empty() && *start == from_frontiers) {
    start_vv = from_vv;
  } else {
    auto vv = dag.frontiers_to_vv(*start);
    if (!vv) panic(kUnwrapNone);
    start_vv = std::move(*vv);
  }

  bool no_branch_below_start = false;
  const auto from_vs_to = from_vv.partial_cmp(to_vv);
  if (start_vv.empty()) {
    no_branch_below_start = true;
  } else if (from_vs_to && *from_vs_to != VersionOrder::Greater) {
    no_branch_below_start = false;
  } else if (same_counters(start_vv, to_vv)) {
    WF_TRY(auto deps, collect_dep_frontiers_in_spans(oplog, to_vv, to_frontiers, from_vv));
    no_branch_below_start = deps && deps->empty();
  }

  // A trimmed history is replayed from its root at the earliest: a start below it or beside it
  // names ops the history no longer holds.
  if (!dag.shallow_start_vv().empty()) {
    VersionVector root_vv = dag.frontiers_to_vv(dag.shallow_start_frontiers()).value_or(dag.shallow_start_vv());
    if (!covers(start_vv, root_vv)) {
      start = dag.shallow_start_frontiers();
      start_vv = std::move(root_vv);
      no_branch_below_start = false;
    }
  }

  Spans spans = vv_diff(start_vv, to_union).only_in_other;
  WF_TRY(CausalIter nodes, CausalIter::create(dag, *start, TargetSpans(spans.begin(), spans.end())));
  CausalChangeIter iter(oplog, std::move(nodes));
  iter.advance_node();
  iter.from_ = start_vv;
  iter.to_ = std::move(to_union);
  if (*start == from_frontiers) iter.start_frontiers_ = *start;
  iter.filter_ = filter;
  if (filter && arena) iter.history_key_ = arena->id_of(*filter);
  return ChangesBetween{std::move(touched), std::move(start_vv), mode, no_branch_below_start, std::move(iter)};
}

base::Result<ChangesBetween, KelmError> oplog_changes_beyond(const OpLog& oplog, const VersionVector& held,
                                                             const VersionVector& to_vv) {
  Spans spans = vv_diff(held, to_vv).only_in_other;
  WF_TRY(CausalIter nodes, CausalIter::create(oplog.dag(), Frontiers(), TargetSpans(spans.begin(), spans.end())));
  CausalChangeIter iter(oplog, std::move(nodes));
  iter.advance_node();
  iter.from_ = held;
  iter.to_ = to_vv;
  return ChangesBetween{std::nullopt, held, CalcMode::Import, false, std::move(iter)};
}

void CausalChangeIter::advance_node() {
  current_ = nodes_.next();
  offset_ = 0;
}

std::optional<base::Result<CausalChangeItem, KelmError>> CausalChangeIter::next() {
  const ChangeStore& store = oplog_->store();
  while (current_) {
    const DagNode& node = *current_->node;
    const PeerID peer = node.peer;
    const Counter start = std::max({node.cnt + current_->start, offset_, from_.get_or_zero(peer)});
    const Counter end = std::min(node.cnt + current_->end, to_.get_or_zero(peer));
    if (start >= end) {
      advance_node();
      continue;
    }
    auto ref = store.get_change(ID{peer, start});
    if (!ref) {
      // The block that holds it could not be read: the walk ends with the recorded failure.
      auto failure = store.check_block_failure();
      if (failure) panic("DAG node must have a change");
      current_.reset();
      return base::Result<CausalChangeItem, KelmError>(base::Err(failure.error()));
    }
    if (history_key_) {
      // A block without an op of the container is passed over whole.
      const ChangesBlock& block = *ref->block;
      bool touches = std::any_of(block.change_list().begin(), block.change_list().end(),
                                 [&](const Change& c) { return change_touches(c, *filter_); });
      if (!touches) {
        if (block.counter_end < end) offset_ = block.counter_end;
        else advance_node();
        continue;
      }
    }
    const Change& change = ref->change();
    const Counter change_end = change.ctr_end();
    const DagNodePtr held = current_->node;  // advancing may drop the walk's handle
    if (change_end >= end) advance_node();
    else offset_ = change_end;
    if (filter_ && !change_touches(change, *filter_)) continue;

    VersionVector& vv = *shared_vv_;
    vv = *oplog_->dag().node_vv(held);
    if (change.ctr_start() > 0) vv.extend_to_include_end(peer, change.ctr_start());
    return base::Result<CausalChangeItem, KelmError>(
        CausalChangeItem{std::move(*ref), start, std::min(change_end, end), shared_vv_});
  }
  return std::nullopt;
}

}  // namespace kelm
