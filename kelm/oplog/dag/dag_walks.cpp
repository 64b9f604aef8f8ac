/*
 * Answers ancestry questions about a graph of changes by walking it backwards from given heads. A
 * node is handled as a prefix ending at some op, so a walk can start or meet in the middle of one,
 * and the heap-driven walks take larger Lamport timestamps first, so that an op comes up after
 * what depends on it. common_ancestor_and_mode tries the same-peer and single-chain cases before
 * heap_walk, the full two-sided search, which leans on the history tests and on shrink_frontiers.
 * State lives in locals for the length of one call, and the graph is taken as const.
 */
#include "kelm/oplog/dag/dag_walks.hpp"

#include <algorithm>
#include <queue>
#include <map>
#include <set>
#include <tuple>

#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

// The end must lie inside the node: for a node starting at counter 10 and an end at 14, len is 14
// - 10 + 1 = 5. Deps and lamport belong to the first op, so they stay right for any shorter prefix
// too.
NodePrefix node_prefix(const DagNode& node, ID end) {
  return NodePrefix{node.deps, node.peer, node.cnt, std::uint64_t(end.counter - node.cnt) + 1, node.lamport};
}

// Comparing the last timestamp and then the peer puts prefixes that end on the same op next to
// each other in a heap, which the merging loops rely on. Deps take no part.
std::int64_t prefix_cmp(const NodePrefix& a, const NodePrefix& b) {
  if (a.lamport_last() != b.lamport_last()) return a.lamport_last() < b.lamport_last() ? -1 : 1;
  if (a.peer != b.peer) return a.peer < b.peer ? -1 : 1;
  if (a.len != b.len) return a.len > b.len ? -1 : 1;  // the shorter prefix orders higher
  return 0;
}

// An entry starts as From or To and turns Both once the two sides end on the same op.
enum class WalkSide : std::uint8_t { From = 0, To = 1, Both = 2 };

struct WalkEntry {
  NodePrefix prefix;
  WalkSide side;
  // The heads or fork branches this line was walked back from, empty while it has come down a
  // single line. They are reported as leftover if the line ends without meeting the other side.
  std::vector<ID> origins;
};

struct WalkLess {
  bool operator()(const WalkEntry& a, const WalkEntry& b) const {
    if (auto c = prefix_cmp(a.prefix, b.prefix); c != 0) return c < 0;
    if (a.side != b.side) return a.side < b.side;
    return a.origins < b.origins;
  }
};

using WalkHeap = std::priority_queue<WalkEntry, std::vector<WalkEntry>, WalkLess>;

void push_unique(std::vector<ID>& ids, ID id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The ids of f in the history of no other: the walks ask it only of ids the graph holds.
Frontiers maximal_ids(const ChangeDag& dag, const Frontiers& f) {
  auto kept = shrink_frontiers(dag, f);
  if (!kept) panic("meet candidates should be in dag");
  return std::move(kept).value();
}

// Empty frontiers give 0, which a first op can also carry, so the caller has to rule them out;
// common_ancestor_and_mode does so before the chain walk.
std::optional<Lamport> max_lamport_of(const ChangeDag& dag, const Frontiers& f) {
  Lamport best = 0;
  for (ID id : f.heads()) {
    auto l = dag.lamport_of(id);
    if (!l) return std::nullopt;
    best = std::max(best, *l);
  }
  return best;
}

// The chain walk: whether `to` reaches `from` through single maximal predecessors.
bool chain_reaches(const ChangeDag& dag, const Frontiers& from, ID to) {
  auto max_l = max_lamport_of(dag, from);
  if (!max_l) return false;
  auto from_single = from.as_single();
  std::vector<ID> from_ids = from.ids();
  ID cur = to;
  // The bound caps the cost on long chains. Running out answers false, which merely sends the
  // caller on to heap_walk.
  for (int i = 0; i < 2048; ++i) {
    auto p = prefix_ending_at(dag, cur);
    if (!p) return false;
    if (from_single && p->contains(*from_single) && from_single->counter < p->ctr_last()) return true;
    // Everything below this node is older than its first op, so once that op is no newer than the
    // newest head of `from`, no further step can reach it.
    if (p->lamport <= *max_l) return false;
    auto parents = prefix_parents(dag, *p);
    if (!parents) return false;
    Frontiers pf;
    for (const auto& parent : *parents) pf.push(parent.id_last());
    if (pf == from) return true;
    // Deps can name an id that another dep descends from. Reducing them first lets such a merge
    // still count as one chain.
    Frontiers m = maximal_ids(dag, pf);
    if (m == from) return true;
    auto single = m.as_single();
    if (!single || *single == cur) return false;
    // The chain arrived at one of several heads; going below it would leave the others behind.
    if (!from_single && std::find(from_ids.begin(), from_ids.end(), *single) != from_ids.end()) return false;
    cur = *single;
  }
  return false;
}

// Walks both sides back in one heap until each line has met the other side or ended. A line is
// cut, never skipped past the next entry, so the sides can meet inside a node. With `from` at (A,
// 5) and `to` at (B, 2), where B starts after (A, 3), both lines shrink to their first op, step to
// the prefix 0..3 of A and meet at (A, 3).
std::pair<std::optional<Frontiers>, CalcMode> heap_walk(const ChangeDag& dag, const Frontiers& from,
                                                        const Frontiers& to) {
  // Stays true only if no entry is ever expanded into parents; it separates Linear from
  // ImportGreaterUpdates at the end.
  bool to_single = from.as_single().has_value() && to.as_single().has_value();
  bool all_to_side = true;
  bool missing_seen = false;
  Frontiers ancestors;
  std::vector<ID> leftover;
  WalkHeap heap;
  auto seed = [&](const Frontiers& f, WalkSide side) {
    auto prefixes = prefixes_at(dag, f);
    if (!prefixes) panic(kUnwrapNone);
    for (auto& p : *prefixes) {
      std::vector<ID> origins;
      // A side with several heads tracks which head each line came from; a single head needs no
      // such record.
      if (f.len() >= 2) origins.push_back(p.id_last());
      heap.push(WalkEntry{std::move(p), side, std::move(origins)});
    }
  };
  seed(from, WalkSide::From);
  seed(to, WalkSide::To);
  while (!heap.empty()) {
    WalkEntry cur = heap.top();
    heap.pop();
    // Several lines can end on the same op. They become one entry, and differing sides make it
    // Both.
    while (!heap.empty() && heap.top().prefix.peer == cur.prefix.peer &&
           heap.top().prefix.ctr_last() == cur.prefix.ctr_last()) {
      WalkEntry other = heap.top();
      heap.pop();
      if (other.side != cur.side) cur.side = WalkSide::Both;
      for (ID o : other.origins) push_unique(cur.origins, o);
    }
    if (cur.side == WalkSide::Both) {
      ancestors.push(cur.prefix.id_last());
      // Everything below a shared op is shared as well, so the line is not followed further.
      continue;
    }
    auto add_leftover = [&] {
      if (cur.origins.empty()) push_unique(leftover, cur.prefix.id_last());
      for (ID o : cur.origins) push_unique(leftover, o);
    };
    // The last line has nothing left to meet. Its origins go to leftover, to be tested against the
    // ancestors found.
    if (heap.empty()) {
      add_leftover();
      break;
    }
    all_to_side = all_to_side && cur.side == WalkSide::To;
    const WalkEntry& top = heap.top();
    Counter top_last = top.prefix.ctr_last();
    // The other side ends inside this prefix, so cut it there: 0..7 against a top ending at 5
    // becomes len 6, and the next round merges the two.
    if (top.prefix.peer == cur.prefix.peer && top_last >= cur.prefix.cnt &&
        std::int64_t(top_last) < std::int64_t(cur.prefix.cnt) + std::int64_t(cur.prefix.len) &&
        top.side != cur.side) {
      cur.prefix.len = std::uint64_t(top_last - cur.prefix.cnt) + 1;
      heap.push(std::move(cur));
      continue;
    }
    if (cur.prefix.len > 1) {
      Lamport top_l = top.prefix.lamport_last();
      // Shorten to the part no newer than the top: timestamps 4..6 against a top at 5 give min(5 -
      // 4 + 1, 2) = 2. The len - 1 bound makes every round shrink the prefix, even when the
      // timestamps tie.
      cur.prefix.len = top_l < cur.prefix.lamport
                           ? 1
                           : std::min<std::uint64_t>(std::uint64_t(top_l - cur.prefix.lamport) + 1, cur.prefix.len - 1);
      heap.push(std::move(cur));
      continue;
    }
    auto parents = prefix_parents(dag, cur.prefix);
    if (!parents) {
      missing_seen = true;
    } else if (parents->empty()) {
      add_leftover();
    } else {
      for (auto& p : *parents) {
        std::vector<ID> origins = cur.origins;
        // A line that forks here for the first time gives each branch its own origin; a line that
        // has origins passes them on.
        if (cur.origins.empty() && parents->size() >= 2) origins = {p.id_last()};
        heap.push(WalkEntry{std::move(p), cur.side, std::move(origins)});
      }
      to_single = false;
    }
  }
  ancestors = maximal_ids(dag, ancestors);
  // The meeting points count only if every line that ended alone lies in their history. Two
  // unrelated roots leave no ancestors and a non-empty leftover, so this fails.
  if (!missing_seen && ids_within_history(dag, ancestors, leftover)) {
    if (ancestors == from || all_to_side) {
      // Meeting points alone do not show that each new change builds on all heads of a multi-head
      // `from`, so that is checked before a cheaper mode is given.
      if (from.len() >= 2 && !descends_from_all(dag, from, to)) return {std::nullopt, CalcMode::Checkout};
      return {ancestors, to_single ? CalcMode::Linear : CalcMode::ImportGreaterUpdates};
    }
    return {ancestors, CalcMode::Checkout};
  }
  if (touches_missing_history(dag, ancestors)) return {ancestors, CalcMode::Checkout};
  return {std::nullopt, CalcMode::Checkout};
}

}  // namespace

bool prefix_less(const NodePrefix& a, const NodePrefix& b) { return prefix_cmp(a, b) < 0; }

std::optional<NodePrefix> prefix_ending_at(const ChangeDag& dag, ID id) {
  DagNodePtr node = dag.get_node(id);
  if (!node) return std::nullopt;
  return node_prefix(*node, id);
}

// All or nothing: one id the graph does not hold makes the whole answer absent.
std::optional<std::vector<NodePrefix>> prefixes_at(const ChangeDag& dag, const Frontiers& f) {
  std::vector<NodePrefix> out;
  for (ID id : f.heads()) {
    auto p = prefix_ending_at(dag, id);
    if (!p) return std::nullopt;
    out.push_back(std::move(*p));
  }
  return out;
}

// Parents are those of the first op, whatever the length. A peer's own previous op is a parent
// even when the deps do not name it: a node of A starting at 10 with the single dep (B, 3) also
// gets the prefix ending at (A, 9).
std::optional<std::vector<NodePrefix>> prefix_parents(const ChangeDag& dag, const NodePrefix& p) {
  auto out = prefixes_at(dag, p.deps);
  if (!out) return std::nullopt;
  if (p.cnt > 0) {
    ID prev{p.peer, p.cnt - 1};
    bool held = std::any_of(out->begin(), out->end(), [&](const NodePrefix& q) { return q.contains(prev); });
    if (!held) {
      // A previous op that is not in the graph is left out without failing the call, unlike a
      // missing dep.
      if (auto q = prefix_ending_at(dag, prev)) out->push_back(std::move(*q));
    }
  }
  return out;
}

// Depth-first walk from f that strikes off ids as prefixes cover them. No ids gives true, an id
// the graph does not hold gives false, and heads of f it does not hold are passed over.
bool ids_within_history(const ChangeDag& dag, const Frontiers& f, const std::vector<ID>& ids) {
  std::vector<NodePrefix> targets;
  for (ID id : ids) {
    auto p = prefix_ending_at(dag, id);
    if (!p) return false;
    targets.push_back(std::move(*p));
  }
  if (targets.empty()) return true;
  auto min_lamport = [&] {
    Lamport m = ~Lamport(0);
    for (const auto& t : targets) m = std::min(m, t.lamport_last());
    return m;
  };
  Lamport min_l = min_lamport();
  std::vector<NodePrefix> stack;
  for (ID id : f.heads()) {
    if (auto p = prefix_ending_at(dag, id)) stack.push_back(std::move(*p));
  }
  std::set<std::pair<PeerID, Counter>> visited;
  while (!stack.empty()) {
    NodePrefix s = std::move(stack.back());
    stack.pop_back();
    // This test has to come before the visited check: two prefixes of one node share a start, and
    // the longer one may cover a target the shorter did not.
    auto removed = std::remove_if(targets.begin(), targets.end(),
                                  [&](const NodePrefix& t) { return s.contains(t.id_last()); });
    if (removed != targets.end()) {
      targets.erase(removed, targets.end());
      if (targets.empty()) return true;
      min_l = min_lamport();
    }
    // Timestamps fall along dependencies, so nothing below this prefix can hold even the oldest id
    // still sought.
    if (s.lamport_last() < min_l) continue;
    if (!visited.insert({s.peer, s.cnt}).second) continue;
    if (auto parents = prefix_parents(dag, s)) {
      for (auto& p : *parents) stack.push_back(std::move(p));
    }
  }
  return false;
}

bool touches_missing_history(const ChangeDag& dag, const Frontiers& f) {
  for (ID id : f.heads()) {
    DagNodePtr node = dag.get_node(id);
    if (!node || !prefixes_at(dag, node->deps)) return true;
  }
  return false;
}

// Walks back through what `to` adds until each path enters the history of `from`, then requires
// the entry point to cover all heads. With heads (A, 2) and (B, 2), a change that depends on (A,
// 2) alone gives false.
bool descends_from_all(const ChangeDag& dag, const Frontiers& from, const Frontiers& to) {
  std::vector<ID> heads = from.ids();
  // On a whole history the version vector of `from` answers what the walks back from it would:
  // the walk then visits only what `to` adds, not the history below the heads again per id.
  std::optional<VersionVector> from_vv;
  if (dag.shallow_start_vv().empty()) from_vv = dag.frontiers_to_vv(from);
  auto in_from = [&](ID id) {
    if (from_vv) return from_vv->includes_id(id);
    return std::find(heads.begin(), heads.end(), id) != heads.end() || ids_within_history(dag, from, {id});
  };
  auto holds_heads = [&](const Frontiers& boundary) {
    if (!from_vv) return ids_within_history(dag, boundary, heads);
    auto below = dag.frontiers_to_vv(boundary);
    if (!below) return ids_within_history(dag, boundary, heads);
    // No order means concurrent versions, which fail as Less does; a boundary must equal or exceed
    // `from`.
    auto order = below->partial_cmp(*from_vv);
    return order && *order != VersionOrder::Less;
  };
  std::vector<NodePrefix> stack;
  for (ID t : to.heads()) {
    if (in_from(t)) continue;
    auto p = prefix_ending_at(dag, t);
    if (!p) return false;
    stack.push_back(std::move(*p));
  }
  std::set<std::pair<PeerID, Counter>> visited;
  while (!stack.empty()) {
    NodePrefix s = std::move(stack.back());
    stack.pop_back();
    if (!visited.insert({s.peer, s.cnt}).second) continue;
    auto parents = prefix_parents(dag, s);
    if (!parents) return false;
    Frontiers boundary;
    // A change with a parent outside `from` is judged through that parent, so only changes whose
    // parents are all inside are tested here. A root has an empty boundary and is tested as well.
    bool at_boundary = true;
    for (auto& p : *parents) {
      ID last = p.id_last();
      if (in_from(last)) {
        boundary.push(last);
      } else {
        stack.push_back(std::move(p));
        at_boundary = false;
      }
    }
    if (at_boundary && !(boundary == from) && !holds_heads(boundary)) return false;
  }
  return true;
}

// The order of the cases matters: empty versions first, since the later steps need a head on each
// side, then the same peer, then the chain, and heap_walk for what remains. Ids looked up directly
// must be in the graph, or this panics.
std::pair<std::optional<Frontiers>, CalcMode> common_ancestor_and_mode(const ChangeDag& dag,
                                                                       const Frontiers& from,
                                                                       const Frontiers& to) {
  if (to.is_empty()) return {Frontiers(), CalcMode::Checkout};
  auto to_single = to.as_single();
  auto from_single = from.as_single();
  if (from.is_empty()) {
    if (!to_single) return {Frontiers(), CalcMode::ImportGreaterUpdates};
    DagNodePtr node = dag.get_node(*to_single);
    if (!node) panic(kUnwrapNone);
    // Follow single deps down to the root. Ending with no deps means one chain and Linear;
    // stopping at a merge means several lines have to be brought in.
    while (auto dep = node->deps.as_single()) {
      node = dag.get_node(*dep);
      if (!node) return {Frontiers(), CalcMode::ImportGreaterUpdates};
    }
    return {Frontiers(), node->deps.is_empty() ? CalcMode::Linear : CalcMode::ImportGreaterUpdates};
  }
  if (from_single && to_single && from_single->peer == to_single->peer) {
    DagNodePtr f = dag.get_node(*from_single);
    DagNodePtr t = dag.get_node(*to_single);
    if (!f || !t) panic(kUnwrapNone);
    if (f->cnt == t->cnt) {
      // Within one node the counters decide: 3 to 7 continues, while 7 to 3 and 3 to 3 are both a
      // Checkout at `to`.
      if (from_single->counter < to_single->counter) return {from, CalcMode::Linear};
      return {to, CalcMode::Checkout};
    }
    auto fd = f->deps.as_single();
    if (fd && t->contains(*fd)) return {to, CalcMode::Checkout};
    auto td = t->deps.as_single();
    if (td && f->contains(*td)) return {from, CalcMode::Linear};
  }
  if (to_single && chain_reaches(dag, from, *to_single)) return {from, CalcMode::Linear};
  return heap_walk(dag, from, to);
}

// A false answer leaves the mode open. The length tests rule out the shortcuts in
// common_ancestor_and_mode, which need a single head in `to` or an empty side.
bool checkout_without_ancestor_walk(const ChangeDag& dag, const Frontiers& from, const Frontiers& to) {
  // The heap walk answers Linear or ImportGreaterUpdates only where descends_from_all holds.
  return from.len() >= 2 && to.len() >= 2 && !descends_from_all(dag, from, to);
}

// Follows deps alone, without a peer's own previous op as prefix_parents adds it, and hands the
// visitor whole nodes even when id lies in the middle.
base::Result<void, KelmError> travel_ancestors(const ChangeDag& dag, ID id,
                                               const std::function<AncestorStep(const DagNode&)>& visit) {
  DagNodePtr start = dag.get_node(id);
  if (!start) return base::Err(KelmError::frontiers_not_found(id));
  auto older = [](const DagNodePtr& a, const DagNodePtr& b) {
    if (a->lamport_last() != b->lamport_last()) return a->lamport_last() < b->lamport_last();
    return a->peer < b->peer;
  };
  std::priority_queue<DagNodePtr, std::vector<DagNodePtr>, decltype(older)> queue(older);
  std::set<ID> visited{start->id_start()};
  queue.push(std::move(start));
  while (!queue.empty()) {
    DagNodePtr node = queue.top();
    queue.pop();
    const AncestorStep step = visit(*node);
    if (step == AncestorStep::Stop) return {};
    if (step == AncestorStep::Skip) continue;
    for (ID dep : node->deps.heads()) {
      DagNodePtr parent = dag.get_node(dep);
      // Marking a node when it is queued, not when it is visited, keeps one reached through two
      // children from being queued twice. Parents the graph does not hold are passed over.
      if (parent && visited.insert(parent->id_start()).second) queue.push(std::move(parent));
    }
  }
  return {};
}

// For (A, 5) and (B, 3), with B starting after (A, 9), the newer (B, 3) is kept first; its walk
// reaches the node of A that holds (A, 5) and strikes it from left, so only (B, 3) remains.
base::Result<Frontiers, KelmError> shrink_frontiers(const ChangeDag& dag, const Frontiers& f) {
  if (f.len() < 2) return f;
  struct Candidate {
    PeerID peer;
    Lamport lamport;
    Counter counter;
  };
  std::map<PeerID, Counter> left;
  std::vector<Candidate> by_lamport;
  for (ID id : f.heads()) {
    auto lamport = dag.lamport_of(id);
    if (!lamport) return base::Err(KelmError::frontiers_not_found(id));
    left.emplace(id.peer, id.counter);
    by_lamport.push_back({id.peer, *lamport, id.counter});
  }
  std::stable_sort(by_lamport.begin(), by_lamport.end(),
                   [](const Candidate& a, const Candidate& b) { return a.lamport < b.lamport; });
  std::size_t oldest = 0;  // shared by every walk: the oldest candidate still to be found
  Frontiers kept;
  for (std::size_t i = by_lamport.size(); i-- > 0;) {
    const Candidate& c = by_lamport[i];
    // Going from newest to oldest, a candidate still in left was found by no newer walk, and an
    // older one cannot descend to it, so it is kept.
    if (left.erase(c.peer) != 0) kept.push(ID{c.peer, c.counter});
    if (left.empty()) break;
    WF_TRY_VOID(travel_ancestors(dag, ID{c.peer, c.counter}, [&](const DagNode& node) {
      while (oldest < by_lamport.size() && !left.count(by_lamport[oldest].peer)) ++oldest;
      if (oldest == by_lamport.size()) return AncestorStep::Stop;
      if (node.lamport_last() < by_lamport[oldest].lamport) return AncestorStep::Stop;
      // The node's own range is tested first. If the node carries vv, that settles the other
      // candidates at once and its deps need no visit.
      if (auto held = left.find(node.peer); held != left.end() && node.contains(ID{node.peer, held->second})) {
        left.erase(held);
        if (left.empty()) return AncestorStep::Stop;
      }
      if (!node.vv) return AncestorStep::GoOn;
      for (auto it = left.begin(); it != left.end();) {
        it = node.vv->includes_id(ID{it->first, it->second}) ? left.erase(it) : std::next(it);
      }
      return left.empty() ? AncestorStep::Stop : AncestorStep::Skip;
    }));
  }
  return kept;
}

// Keeps one queue for both sides and stops when a single prefix is left, so the sides need no
// labels.
Frontiers single_meeting_point(const ChangeDag& dag, const Frontiers& a, const Frontiers& b) {
  using Key = std::tuple<PeerID, Counter, std::uint64_t>;
  auto key = [](const NodePrefix& p) { return Key{p.peer, p.cnt, p.len}; };
  std::priority_queue<NodePrefix, std::vector<NodePrefix>, decltype(&prefix_less)> queue(&prefix_less);
  std::set<Key> queued;
  auto put = [&](NodePrefix p) {
    // The key is dropped when a prefix is popped, so a cut prefix may be queued again, while one
    // equal to a waiting prefix is dropped.
    if (queued.insert(key(p)).second) queue.push(std::move(p));
  };
  for (const Frontiers* side : {&a, &b}) {
    auto slices = prefixes_at(dag, *side);
    if (!slices) return {};
    for (NodePrefix& p : *slices) put(std::move(p));
  }
  while (!queue.empty()) {
    NodePrefix cur = queue.top();
    queue.pop();
    queued.erase(key(cur));
    while (!queue.empty() && queue.top().peer == cur.peer && queue.top().ctr_last() == cur.ctr_last()) {
      queued.erase(key(queue.top()));
      queue.pop();
    }
    if (queue.empty()) return Frontiers::from_id(cur.id_last());
    const NodePrefix& top = queue.top();
    if (top.peer == cur.peer && cur.contains(top.id_last())) {
      cur.len = std::uint64_t(top.ctr_last() - cur.cnt) + 1;
      put(std::move(cur));
      continue;
    }
    if (cur.len > 1) {
      cur.len = top.lamport_last() < cur.lamport
                    ? 1
                    : std::min<std::uint64_t>(std::uint64_t(top.lamport_last() - cur.lamport) + 1, cur.len - 1);
      put(std::move(cur));
      continue;
    }
    auto parents = prefixes_at(dag, cur.deps);
    if (!parents) return {};
    if (cur.cnt > 0) {
      const ID prev{cur.peer, cur.cnt - 1};
      const bool held = std::any_of(parents->begin(), parents->end(), [&](const NodePrefix& q) { return q.contains(prev); });
      if (!held) {
        auto own = prefix_ending_at(dag, prev);
        const FrontierHeads deps = cur.deps.heads();
        const bool seen_by_deps =
            std::any_of(deps.begin(), deps.end(), [&](ID d) { return dag.id_in_history(d, prev).value_or(false); });
        // Adding an op the deps already hold would keep a second line alive and push the answer
        // too low. With A 0..4, then (B, 0), then (A, 5), the meeting of (A, 5) and (B, 0) is (B,
        // 0), not (A, 4).
        if (own && !seen_by_deps) parents->push_back(std::move(*own));
      }
    }
    // A root was reached while another line is still open, so the two share no op.
    if (parents->empty()) return {};
    for (NodePrefix& p : *parents) put(std::move(p));
  }
  return {};
}

}  // namespace kelm
