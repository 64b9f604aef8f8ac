#include "kelm/oplog/dag/causal_iter.hpp"

#include <algorithm>
#include <queue>

#include "kelm/core/panic.hpp"

namespace kelm {

bool CausalIter::inside_targets(ID id) const {
  auto it = target_.find(id.peer);
  return it != target_.end() && it->second.contains(id.counter);
}

base::Result<CausalIter, KelmError> CausalIter::create(const ChangeDag& dag, Frontiers from, TargetSpans target) {
  CausalIter it(dag, std::move(from), std::move(target));
  std::vector<ID> work;
  for (const auto& [peer, span] : it.target_) {
    if (span.start != span.end) work.push_back(ID{peer, span.min()});
  }
  while (!work.empty()) {
    ID x = work.back();
    DagNodePtr node = dag.get_node(x);
    if (!node) return base::Err(KelmError::frontiers_not_found(x));
    std::uint32_t count = 0;
    for (ID dep : node->deps.ids()) {
      if (!it.inside_targets(dep)) continue;
      ++count;
      it.succ_[dep].push_back(x);
    }
    it.in_degrees_[x] = count;
    Counter last = node->ctr_last();
    const CounterSpan& span = it.target_.at(x.peer);
    if (last < span.norm_end() - 1) work.back() = ID{x.peer, last + 1};
    else work.pop_back();
  }
  std::map<PeerID, std::vector<Counter>> by_peer;
  for (const auto& [id, degree] : it.in_degrees_) by_peer[id.peer].push_back(id.counter);
  for (auto& [peer, counters] : by_peer) {
    std::sort(counters.begin(), counters.end());
    for (std::size_t i = 1; i < counters.size(); ++i) {
      it.in_degrees_[ID{peer, counters[i]}] += 1;
      it.succ_[ID{peer, counters[i - 1]}].push_back(ID{peer, counters[i]});
    }
  }
  for (auto e = it.in_degrees_.begin(); e != it.in_degrees_.end();) {
    if (e->second == 0) {
      it.stack_.push_back(e->first);
      e = it.in_degrees_.erase(e);
    } else {
      ++e;
    }
  }
  std::sort(it.stack_.begin(), it.stack_.end());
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
    DagNodePtr node = dag_->get_node(x);
    if (!node) panic(kUnwrapNone);
    Counter start = std::max<Counter>(span.min() - node->cnt, 0);
    Counter end = std::min(node->ctr_end(), span.norm_end());
    if (start >= end - node->cnt) continue;
    span = span.is_forward() ? CounterSpan{end, span.end} : CounterSpan{end, end};
    if (span.start != span.end) {
      ID rest{x.peer, span.min()};
      if (!in_degrees_.count(rest) && std::find(stack_.begin(), stack_.end(), rest) == stack_.end()) {
        stack_.push_back(rest);
      }
    }
    frontier_ = Frontiers::from_id(ID{node->peer, end - 1});

    // Successors of other peers first in ascending id, then the own peer's: the stack pops
    // the own peer's next range first.
    auto order = [&](ID a, ID b) {
      bool ao = a.peer != node->peer, bo = b.peer != node->peer;
      if (ao != bo) return ao < bo;
      return a > b;
    };
    std::priority_queue<ID, std::vector<ID>, decltype(order)> ready(order);
    auto first = succ_.lower_bound(node->id_start());
    auto last = succ_.lower_bound(ID{node->peer, node->ctr_end()});
    for (auto s = first; s != last; ++s) {
      for (ID succ : s->second) {
        auto d = in_degrees_.find(succ);
        if (d == in_degrees_.end()) continue;
        if (--d->second == 0) {
          in_degrees_.erase(d);
          ready.push(succ);
        }
      }
    }
    succ_.erase(first, last);
    while (!ready.empty()) {
      stack_.push_back(ready.top());
      ready.pop();
    }
    return CausalIterItem{node, start, end - node->cnt};
  }
  return std::nullopt;
}

}  // namespace kelm
