/*
 * Puts the ranges inside some target spans into dependency order by counting, for each range, the
 * deps still to come. create() walks the spans once, making one entry per node part and a sorted
 * list of (dep, dependent) pairs; entries with a count of zero start on the stack. next() pops a
 * range, cuts it off the front of its peer's span, lowers the counts of its dependents and stacks
 * those that reach zero. Entries hold handles to their nodes, so a walk keeps the parts create()
 * saw even when the graph splits a node meanwhile.
 */
#include "kelm/oplog/dag/causal_iter.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

bool dep_less(const std::pair<ID, ID>& a, const std::pair<ID, ID>& b) { return a.first < b.first; }

}  // namespace

bool CausalIter::inside_targets(ID id) const {
  auto it = target_.find(id.peer);
  return it != target_.end() && it->second.contains(id.counter);
}

CausalIter::Entry* CausalIter::entry(ID id) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, ID x) { return e.id < x; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

base::Result<CausalIter, KelmError> CausalIter::create(const ChangeDag& dag, Frontiers from, TargetSpans target) {
  CausalIter it(dag, std::move(from), std::move(target));
  // The peers in descending order on the stack: each peer's parts come out in ascending order,
  // the peers one after another, so the entries are sorted as they are made.
  std::vector<ID> work;
  for (const auto& [peer, span] : it.target_) {
    if (span.start != span.end) work.push_back(ID{peer, span.min()});
  }
  std::sort(work.begin(), work.end(), [](ID a, ID b) { return a > b; });
  while (!work.empty()) {
    ID x = work.back();
    DagNodePtr node = dag.get_node(x);
    if (!node) return base::Err(KelmError::frontiers_not_found(x));
    std::uint32_t count = 0;
    // A dep outside the targets is not counted: the walk will not yield it, so a range counting it
    // would wait for ever.
    node->deps.for_each_id([&](ID dep) {
      if (!it.inside_targets(dep)) return;
      ++count;
      it.succ_.emplace_back(dep, x);
    });
    Counter last = node->ctr_last();
    const CounterSpan& span = it.target_.at(x.peer);
    it.entries_.push_back(Entry{x, std::move(node), count, true});
    if (last < span.norm_end() - 1) work.back() = ID{x.peer, last + 1};
    else work.pop_back();
  }
  auto by_id = [](const Entry& a, const Entry& b) { return a.id < b.id; };
  if (!std::is_sorted(it.entries_.begin(), it.entries_.end(), by_id)) {
    std::sort(it.entries_.begin(), it.entries_.end(), by_id);
  }
  // Each part of a peer comes after the part before it.
  for (std::size_t i = 1; i < it.entries_.size(); ++i) {
    // An own-peer dep inside the targets is counted beside this link. With nodes 1@0..4 and
    // 1@5..7, the second has the pairs (1@4, 1@5) and (1@0, 1@5) and degree 2; yielding the first
    // node takes both, as both deps lie in its range.
    if (it.entries_[i].id.peer != it.entries_[i - 1].id.peer) continue;
    it.entries_[i].degree += 1;
    it.succ_.emplace_back(it.entries_[i - 1].id, it.entries_[i].id);
  }
  std::sort(it.succ_.begin(), it.succ_.end());
  it.succ_taken_.assign(it.succ_.size(), 0);
  for (Entry& e : it.entries_) {
    if (e.degree != 0) continue;
    e.waiting = false;
    it.stack_.push_back(e.id);
  }
  return it;
}

std::optional<CausalIterItem> CausalIter::next() {
  while (!stack_.empty()) {
    ID x = stack_.back();
    stack_.pop_back();
    auto span_it = target_.find(x.peer);
    if (span_it == target_.end()) panic(kUnwrapNone);
    CounterSpan& span = span_it->second;
    if (span.start == span.end || x.counter != span.min()) continue;  // stale entry
    const Entry* held = entry(x);
    DagNodePtr node = held ? held->node : dag_->get_node(x);
    if (!node) panic(kUnwrapNone);
    // Offsets are relative to the node, and a span may begin or end inside it: for a node at 10
    // with 10 ops and the span 12..15, start is 2, end is 15 and the item covers offsets 2 to 5.
    Counter start = std::max<Counter>(span.min() - node->cnt, 0);
    Counter end = std::min(node->ctr_end(), span.norm_end());
    if (start >= end - node->cnt) continue;
    span = span.is_forward() ? CounterSpan{end, span.end} : CounterSpan{end, end};
    if (span.start != span.end) {
      ID rest{x.peer, span.min()};
      const Entry* waiting = entry(rest);
      // A rest still waiting on other deps is stacked later, when its degree reaches zero;
      // stacking it here would yield it before them. One already on the stack is not added twice.
      if (!(waiting && waiting->waiting) && std::find(stack_.begin(), stack_.end(), rest) == stack_.end()) {
        stack_.push_back(rest);
      }
    }
    frontier_ = Frontiers::from_id(ID{node->peer, end - 1});

    // Successors of other peers first in ascending id, then the own peer's: the stack pops
    // the own peer's next range first.
    ready_.clear();
    auto first = std::lower_bound(succ_.begin(), succ_.end(), std::pair(node->id_start(), ID{}), dep_less);
    auto last = std::lower_bound(first, succ_.end(), std::pair(ID{node->peer, node->ctr_end()}, ID{}), dep_less);
    for (auto s = first; s != last; ++s) {
      // Each dep is taken once (kept in place: erasing from the block moved the rest each step).
      char& taken = succ_taken_[static_cast<std::size_t>(s - succ_.begin())];
      if (taken) continue;
      taken = 1;
      Entry* d = entry(s->second);
      if (!d || !d->waiting) continue;
      if (--d->degree == 0) {
        d->waiting = false;
        ready_.push_back(s->second);
      }
    }
    const PeerID own = node->peer;
    std::sort(ready_.begin(), ready_.end(), [own](ID a, ID b) {
      bool ao = a.peer != own, bo = b.peer != own;
      if (ao != bo) return ao > bo;
      return a < b;
    });
    stack_.insert(stack_.end(), ready_.begin(), ready_.end());
    const Counter part_end = end - node->cnt;
    return CausalIterItem{std::move(node), start, part_end};
  }
  return std::nullopt;
}

}  // namespace kelm
