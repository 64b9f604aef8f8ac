/*
 * Keeps the change graph as runs of ops in a map ordered by first op, with the version, heads and
 * cached lamport that go with it. Nodes of a snapshot are read block by block, newest first, when
 * a lookup needs them; unparsed_vv_ holds the end of what is still unread for each peer. An open
 * transaction lives in pending_, outside the map, until handle_new_change commits it. Cross-peer
 * deps cut nodes so that a dep names the last op of a node, which the start versions computed by
 * node_vv rely on. A journal can put the whole state back.
 */
#include "kelm/oplog/dag/change_dag.hpp"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/oplog/dag/dag_walks.hpp"

namespace kelm {

namespace {

// A node of its own, its start version not computed yet.
std::shared_ptr<DagNode> new_node(ID start, Lamport lamport, std::uint32_t len, const Frontiers& deps) {
  // The deps are those of the first op; each later op of the node depends on the op before it.
  auto node = std::make_shared<DagNode>();
  node->peer = start.peer;
  node->cnt = start.counter;
  node->lamport = lamport;
  node->len = len;
  node->deps = deps;
  return node;
}

}  // namespace

std::uint64_t ChangeDag::Epoch::next() {
  // One counter serves all graphs of the process, so two graphs do not share an epoch. It starts
  // handing out at 1, which leaves 0 free for "nothing learnt". Relaxed order is enough, since the
  // number needs to be unique and orders no other memory.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

ChangeDag::NodeMap::iterator ChangeDag::find_node(ID id) {
  // The node that could hold id is the last one starting at or before it. With nodes 1@0..4 and
  // 1@5..7, looking up 1@6 steps back from the end to 1@5; contains() then rules out gaps and
  // other peers.
  auto it = node_map_.upper_bound(id);
  if (it == node_map_.begin()) return node_map_.end();
  --it;
  return it->second->contains(id) ? it : node_map_.end();
}

ChangeDag::NodeMap::const_iterator ChangeDag::find_node(ID id) const {
  // A peer keeps its slot: two writers' lookups do not push each other's nodes out.
  const std::size_t slot = static_cast<std::size_t>(id.peer % RecentNodes::kSlots);
  // The slot may hold a node of another peer with the same remainder, or one cut shorter since, so
  // a hit is checked with contains(). The remembered iterators are used after later insertions, so
  // NodeMap must keep them valid across those. `used` has one bit per slot and is kept in eight
  // bits.
  if (recent_.used & (1u << slot)) {
    auto hit = recent_.at[slot];
    if (hit->second->contains(id)) return hit;
  }
  auto it = node_map_.upper_bound(id);
  if (it == node_map_.begin()) return node_map_.end();
  --it;
  if (!it->second->contains(id)) return node_map_.end();
  recent_.at[slot] = it;
  recent_.used = static_cast<std::uint8_t>(recent_.used | (1u << slot));
  return it;
}

DagNodePtr ChangeDag::get_node(ID id) const {
  // Loading comes first, because an op still in its block would otherwise look like an op outside
  // the graph. The result is null when the op is unknown or its block could not be read.
  ensure_loaded(id);
  auto it = find_node(id);
  if (it != node_map_.end()) return it->second;
  if (pending_ && pending_->contains(id)) return pending_;
  return nullptr;
}

void ChangeDag::load_blocks_down_to(ID id) const {
  if (id.counter < 0 || shallow_vv_.includes_id(id)) return;
  for (;;) {
    // Reads the block holding the newest unread op until id is covered. If 30 is the unread end
    // and the block has nodes 10..19 and 20..39, the second is cut to 20..29 and the end drops to
    // 10; an id at 12 is then loaded.
    const Counter end = unparsed_vv_.get_or_zero(id.peer);
    if (id.counter >= end) return;
    const ID top{id.peer, end - 1};
    auto nodes = source_ ? source_->block_nodes_containing(top) : base::Result<std::vector<DagNode>, KelmError>(std::vector<DagNode>{});
    if (!nodes) {
      // The failure is kept for later and the lookup that asked finds no node; unparsed_vv_ is
      // unchanged, so the block still counts as unread.
      load_failure_ = nodes.error();
      return;
    }
    if (nodes->empty()) {
      panic("unparsed vv don't match with change store. Id:" + to_string(top) + " is not in change store");
    }
    if (end > nodes->back().ctr_end()) panic("assertion failed: end_counter <= nodes_cnt_end");
    std::vector<ID> deps;
    for (DagNode& node : *nodes) {
      if (node.cnt >= end) break;
      if (node.ctr_end() > end) node = node.slice(0, static_cast<std::uint32_t>(end - node.cnt));
      for (ID dep : node.deps.heads()) {
        if (dep.peer != node.peer) deps.push_back(dep);
      }
      insert_loaded_node(std::move(node));
    }
    const Counter first = nodes->front().cnt;
    // A peer's blocks end at its first kept op.
    if (first <= shallow_vv_.get_or_zero(id.peer)) unparsed_vv_.remove(id.peer);
    else unparsed_vv_.insert(id.peer, first);
    for (ID dep : deps) note_dep(dep);
  }
}

void ChangeDag::ensure_all_loaded() const {
  while (!unparsed_vv_.empty()) {
    // Starts again from begin() each round, since loading changes or removes entries of the very
    // map being walked.
    const auto [peer, end] = *unparsed_vv_.begin();
    const std::size_t before = unparsed_vv_.size();
    ensure_loaded(ID{peer, 0});
    // A block that cannot be read leaves the peer where it was: stop rather than ask again.
    if (unparsed_vv_.size() == before && unparsed_vv_.get_or_zero(peer) == end) return;
  }
}

// Cuts a node read from a block after each op that an earlier noted dep names. A node 1@10 with 10
// ops and the points 1@12 and 1@15 becomes 10..12, 13..15 and 16..19, the first two marked as
// having dependents. A point on the last op leaves no remainder.
void ChangeDag::insert_loaded_node(DagNode node) const {
  std::uint32_t from = 0;
  auto point = pending_dep_points_.lower_bound(node.id_start());
  while (point != pending_dep_points_.end() && point->peer == node.peer && point->counter < node.ctr_end()) {
    const auto to = static_cast<std::uint32_t>(point->counter - node.cnt + 1);
    auto part = std::make_shared<DagNode>(node.slice(from, to));
    part->has_dependent = true;
    put_node(std::move(part));
    from = to;
    point = pending_dep_points_.erase(point);
  }
  if (from == 0) put_node(std::make_shared<DagNode>(std::move(node)));
  else if (from < node.len) put_node(std::make_shared<DagNode>(node.slice(from, node.len)));
}

// Makes the node holding dep end at it. When that node is still in its block, the cut is
// remembered and made by insert_loaded_node; a dep in the trimmed part needs none.
void ChangeDag::note_dep(ID dep) const {
  if (shallow_vv_.includes_id(dep) || break_at_dep(dep)) return;
  // Not loaded yet.
  if (dep.counter >= 0 && dep.counter < unparsed_vv_.get_or_zero(dep.peer)) pending_dep_points_.insert(dep);
}

void ChangeDag::save_node(ID key) const {
  // Only the first change to a key is recorded, so the saved value is the one from when the
  // journal was opened. Null records that the key was absent, and rollback then erases it.
  if (!journal_ || journal_->saved.count(key)) return;
  auto it = node_map_.find(key);
  // Nodes are not changed in place while a journal is open: the node itself is what to put back.
  journal_->saved.emplace(key, it == node_map_.end() ? nullptr : it->second);
}

void ChangeDag::put_node(std::shared_ptr<DagNode> node) const {
  ID key = node->id_start();
  // Must come before the map is changed, or the journal would save the new node instead of the old
  // one.
  save_node(key);
  auto [it, inserted] = node_map_.try_emplace(key);
  it->second = std::move(node);
  // A new node of the tail's peer may start after the tail.
  if (inserted && tail_.known && tail_.at->first.peer == key.peer) tail_.known = false;
}

ChangeDag::NodeMap::iterator ChangeDag::last_node_of(PeerID peer) {
  if (tail_.known && tail_.at->first.peer == peer) return tail_.at;
  // Node starts are sorted by peer and then counter, so the entry before this bound is the peer's
  // last node, if it has one. Only the tail of the latest peer asked for is remembered.
  auto it = node_map_.upper_bound(ID{peer, INT32_MAX});
  if (it == node_map_.begin()) return node_map_.end();
  --it;
  if (it->first.peer != peer) return node_map_.end();
  tail_.at = it;
  tail_.known = true;
  return it;
}

// Returns false when no loaded node holds dep, which tells note_dep to look at the unread blocks.
// The pending node is not in the map and is not cut here.
bool ChangeDag::break_at_dep(ID dep) const {
  auto found = find_node(dep);
  if (found == node_map_.end()) return false;
  // Held: putting the first part in the map releases the node the map held.
  const DagNodePtr held = found->second;
  const DagNode& node = *held;
  // dep already ends its node, so only the mark is missing; it stops handle_new_change from
  // growing the node past dep. The mark goes on a copy because readers and the journal may share
  // the node.
  if (dep == node.id_last()) {
    if (!node.has_dependent) {
      auto copy = std::make_shared<DagNode>(node);
      copy->has_dependent = true;
      put_node(std::move(copy));
    }
    return true;
  }
  // For a node 1@10 with 10 ops and dep 1@14, offset is 5: the left part keeps the key 1@10 and
  // ends at dep, the right part 15..19 gets a key of its own.
  auto offset = static_cast<std::uint32_t>(dep.counter - node.cnt + 1);
  auto left = std::make_shared<DagNode>(node.slice(0, offset));
  auto right = std::make_shared<DagNode>(node.slice(offset, node.len));
  put_node(std::move(left));
  put_node(std::move(right));
  return true;
}

// Adds one change at the end of its peer. A local change was already applied op by op through
// extend_pending_node, so here its pending node is dropped and replaced in the map; an imported
// one moves the version and the heads itself and may not arrive while a transaction is open.
void ChangeDag::handle_new_change(ID id, Lamport lamport, std::int64_t timestamp, const Frontiers& deps,
                                  std::uint32_t len, bool from_local) {
  DiagnosticSpan span("kelm_internal::oplog::kelm_dag", "handle_new_change", DiagnosticLevel::Info);
  std::optional<Lamport> l0 = next_lamport_cache_;
  std::optional<std::int64_t> t0 = max_timestamp_cache_;
  std::size_t f0 = frontiers_.len();
  if (from_local) {
    // The live caches were emptied when the transaction began. The values and head count from
    // before it are needed below to tell what this change did to the maximum.
    std::optional<SavedCaches> saved = std::exchange(saved_caches_, std::nullopt);
    l0 = saved ? saved->next_lamport_cache : std::nullopt;
    t0 = saved ? saved->max_timestamp_cache : std::nullopt;
    f0 = saved ? saved->frontiers_len : 0;
  }
  next_lamport_cache_.reset();
  max_timestamp_cache_.reset();

  Counter last = saturating_counter_add(id.counter, std::int64_t(len) - 1);
  if (from_local) {
    // The pending node already moved the version and the frontiers.
    if (!pending_) panic("assertion failed: self.pending_txn_node.take().is_some()");
    // From here the ops are found through the map or not at all, so the node put or extended below
    // must cover the whole transaction.
    spare_pending_.keep(std::move(pending_));
    const Counter known_end = vv_.get_or_zero(id.peer);
    const Counter change_end = saturating_counter_add(id.counter, len);
    if (known_end != change_end) panic_eq("", std::to_string(known_end), std::to_string(change_end));
  } else {
    frontiers_.update_on_new_change(ID{id.peer, last}, deps);
    if (pending_) panic("assertion failed: self.pending_txn_node.is_none()");
    // One lookup checks and moves the peer's end (an empty change adds no entry).
    Counter* end = len > 0 ? &vv_.entry(id.peer) : nullptr;
    const Counter known_end = end ? *end : vv_.get_or_zero(id.peer);
    if (known_end != id.counter) panic_eq("", std::to_string(known_end), std::to_string(id.counter));
    if (end) *end = saturating_counter_add(last, 1);
  }

  bool extended = false;
  auto single = deps.as_single();
  if (single && single->peer == id.peer) {
    // The node to extend may still be in its block.
    ensure_loaded(*single);
    auto it = last_node_of(id.peer);
    if (it != node_map_.end()) {
      const DagNode& node = *it->second;
      // Growing a node past an op another node depends on would move its end, and node_vv would
      // then count the new ops as seen by that dependent.
      if (!node.has_dependent) {
        if (node.ctr_end() != id.counter) {
          panic_eq("counter is not continuous", std::to_string(node.ctr_end()), std::to_string(id.counter));
        }
        if (node.lamport + node.len != lamport) {
          panic_eq("lamport is not continuous", std::to_string(node.lamport + node.len), std::to_string(lamport));
        }
        // A change 1@5 of 3 ops after a node 1@0..4 gives (5 - 0) + 3 = 8. The deps and any
        // computed start version stay right, since both describe the first op.
        auto new_len = static_cast<std::uint32_t>(id.counter - node.cnt) + len;
        // Nodes are shared with readers and journals; one nobody else holds grows in place.
        if (it->second.use_count() == 1 && !journal_) {
          it->second->len = new_len;
        } else {
          auto copy = std::make_shared<DagNode>(node);
          copy->len = new_len;
          put_node(std::move(copy));
        }
        extended = true;
      }
    }
  }
  if (!extended) {
    put_node(new_node(id, lamport, len, deps));
    for (ID dep : deps.heads()) {
      if (dep.peer != id.peer) note_dep(dep);
    }
    // A dep on the own peer names the op just before this node; mark it.
    if (single && single->peer == id.peer) break_at_dep(*single);
  }

  std::size_t k = frontiers_.len();
  Lamport e = lamport + len;
  std::int64_t s = std::max<std::int64_t>(timestamp, 0);
  // Refreshes the caches from the number of heads now left. With a single head, the new change is
  // that head and alone decides both values.
  if (k == 0) {
    next_lamport_cache_ = 0;
    max_timestamp_cache_ = 0;
  } else if (k == 1) {
    next_lamport_cache_ = e;
    max_timestamp_cache_ = s;
  } else {
    // Several heads are left. If the old next lamport was 10 and this change ends at 12, the new
    // value is 12. If it ends at 7 and the head count rose by one, no head was replaced and 10
    // stands; in the remaining case the cache stays empty and next_lamport computes it when asked.
    if (l0) {
      if (e >= *l0) next_lamport_cache_ = e;
      else if (k == f0 + 1) next_lamport_cache_ = l0;
    }
    if (t0) {
      if (s >= *t0) max_timestamp_cache_ = s;
      else if (k == f0 + 1) max_timestamp_cache_ = t0;
    }
  }
}

// Applies ops of the open transaction to the version and the heads at once, so that readers see
// them before the commit. The first call makes the pending node; later calls must continue it
// without a gap and depend on its own peer alone.
void ChangeDag::extend_pending_node(const Frontiers& deps, ID start, Lamport lamport, std::uint32_t len) {
  const Counter last = saturating_counter_add(start.counter, std::int64_t(len) - 1);
  const Counter end = saturating_counter_add(last, 1);
  // A transaction's every op lands here: the next op of a node nothing else holds, at a version
  // of that node alone, moves three numbers (the general form below cost a tenth of typing).
  if (pending_ && pending_.use_count() == 1 && start.peer == pending_->peer && start.counter == pending_->ctr_end() &&
      end > start.counter) {
    const ID node_last = pending_->id_last();
    if (deps.as_single() == node_last && frontiers_.as_single() == node_last) {
      pending_->len += len;
      vv_.entry(start.peer) = end;
      frontiers_ = Frontiers::from_id(ID{start.peer, last});
      return;
    }
  }
  if (!pending_) {
    // Keeps the state from before the transaction, for handle_new_change to judge the caches at
    // commit and for retract_pending_node to restore when every op is taken back. It must be taken
    // before the version and heads move below.
    saved_caches_ = SavedCaches{next_lamport_cache_, max_timestamp_cache_, frontiers_.len(), frontiers_, vv_.get(start.peer)};
    next_lamport_cache_.reset();
    max_timestamp_cache_.reset();
  }
  if (end <= 0) vv_.remove(start.peer);
  else vv_.insert(start.peer, end);
  frontiers_.update_on_new_change(ID{start.peer, last}, deps);
  if (!pending_) {
    // Reuses the node given back by the last commit if there is one. It is cleared first, as an
    // old start version or dependent mark would belong to another transaction.
    pending_ = spare_pending_.take();
    if (!pending_) {
      pending_ = new_node(start, lamport, len, deps);
      return;
    }
    *pending_ = DagNode{};
    pending_->peer = start.peer;
    pending_->cnt = start.counter;
    pending_->lamport = lamport;
    pending_->len = len;
    pending_->deps = deps;
    return;
  }
  auto single = deps.as_single();
  if (!(pending_->peer == start.peer && pending_->ctr_end() == start.counter && single && single->peer == start.peer)) {
    panic(
        "assertion failed: node.peer == start_id.peer &&\n            node.cnt + node.len as Counter == "
        "start_id.counter &&\n        deps.len() == 1 && deps.as_single().unwrap().peer == start_id.peer");
  }
  // Readers may hold the node: it grows as a copy, unless nothing else holds it (the usual case:
  // a transaction's every op extends it, and a copy each time cost a fifth of a text edit).
  if (pending_.use_count() == 1) {
    pending_->len += len;
    return;
  }
  auto grown = std::make_shared<DagNode>(*pending_);
  grown->len += len;
  pending_ = std::move(grown);
}

// Drops the pending ops from counter `end` on. For a pending node 1@10..14 and end 12, the node
// keeps 2 ops, the version ends at 12 and the head becomes 1@11. An end at or past the node's end
// changes nothing.
void ChangeDag::retract_pending_node(Counter end) {
  if (!pending_ || end >= pending_->ctr_end()) return;
  const PeerID peer = pending_->peer;
  frontiers_.remove(pending_->id_last());
  // No op is left, so the saved state comes back whole: the first op may have replaced several
  // heads, which could not be worked out from the node's last op. An empty vv_entry means the peer
  // had no ops before.
  if (end <= pending_->cnt) {
    pending_.reset();
    SavedCaches saved = std::move(*saved_caches_);
    saved_caches_.reset();
    frontiers_ = std::move(saved.frontiers);
    if (saved.vv_entry) vv_.insert(peer, *saved.vv_entry);
    else vv_.remove(peer);
    next_lamport_cache_ = saved.next_lamport_cache;
    max_timestamp_cache_ = saved.max_timestamp_cache;
    return;
  }
  auto shorter = std::make_shared<DagNode>(*pending_);
  shorter->len = static_cast<std::uint32_t>(end - shorter->cnt);
  pending_ = std::move(shorter);
  vv_.insert(peer, end);
  frontiers_.push(pending_->id_last());
}

// Returns the version just before the node's first op and stores it in the node, so each node is
// worked out once. An explicit stack replaces recursion, so a long history does not exhaust the
// call stack.
std::shared_ptr<const VersionVector> ChangeDag::node_vv(const DagNodePtr& start) const {
  if (start->vv) return start->vv;
  // Handles: a dep looked up below may load a block that replaces a stacked node in the map.
  boost::container::small_vector<DagNodePtr, 4> stack{start};
  boost::container::small_vector<DagNodePtr, 4> dep_nodes;
  while (!stack.empty()) {
    DagNodePtr n = std::move(stack.back());
    stack.pop_back();
    if (n->vv) continue;
    // The first kept nodes stand directly on the trimmed part, whose version is known; their deps
    // are not looked up.
    if (!shallow_vv_.empty() && n->deps == shallow_root_deps_) {
      n->vv = std::make_shared<VersionVector>(shallow_vv_);
      continue;
    }
    dep_nodes.clear();
    bool ready = true;
    for (ID dep : n->deps.heads()) {
      DagNodePtr d = get_node(dep);
      if (!d && !shallow_vv_.includes_id(dep)) panic("deps should be in the dag");
      ready = ready && (!d || d->vv);
      dep_nodes.push_back(std::move(d));
    }
    // The node goes back below its deps, so it is met again once their versions are ready. A dep
    // reached by two paths may be stacked twice; the second time it is skipped by the check at the
    // top.
    if (!ready) {
      stack.push_back(std::move(n));
      for (DagNodePtr& d : dep_nodes) {
        if (d && !d->vv) stack.push_back(std::move(d));
      }
      continue;
    }
    auto vv = std::make_shared<VersionVector>();
    for (const DagNodePtr& d : dep_nodes) {
      if (!d) {
        vv->merge(shallow_vv_);
        continue;
      }
      // The dep names the last op of d, so d's end is what was seen of that peer. Deps 1@4 and
      // 2@2, on nodes with nothing before them, give {1: 5, 2: 3}.
      vv->merge(*d->vv);
      vv->insert(d->peer, d->ctr_end());
    }
    n->vv = std::move(vv);
  }
  if (!start->vv) panic(kUnwrapNone);
  return start->vv;
}

void ChangeDag::set_shallow_start(Frontiers start, VersionVector shallow_vv, Frontiers root_deps) {
  if (!vv_.empty()) panic("assertion failed: self.vv.is_empty()");
  // The history is being replaced, not extended, so anything remembered under the old epoch must
  // no longer match.
  epoch_.renew();
  shallow_frontiers_ = std::move(start);
  shallow_vv_ = std::move(shallow_vv);
  shallow_root_deps_ = std::move(root_deps);
  vv_ = shallow_vv_;
  frontiers_ = shallow_root_deps_;
}

void ChangeDag::init_from_snapshot(VersionVector vv, Frontiers frontiers, Lamport next_lamport,
                                   std::int64_t max_timestamp, const DagNodeSource* source,
                                   std::optional<ShallowStart> start) {
  if (!vv_.empty()) panic("assertion failed: self.vv.is_empty()");
  epoch_.renew();
  source_ = source;
  unparsed_vv_ = {};
  // Nothing is read yet; each peer is only noted with the end of its unread ops. A peer ending at
  // 50 with a start at 20 is noted with 50, while one ending at its start has no blocks to read.
  // This has to run before `start` and `vv` are moved from below.
  for (const auto& [peer, end] : vv) {
    if (end > (start ? start->vv.get_or_zero(peer) : 0)) unparsed_vv_.insert(peer, end);
  }
  if (start) {
    shallow_frontiers_ = std::move(start->frontiers);
    shallow_vv_ = std::move(start->vv);
    shallow_root_deps_ = std::move(start->root_deps);
  }
  vv_ = std::move(vv);
  frontiers_ = std::move(frontiers);
  next_lamport_cache_ = next_lamport;
  max_timestamp_cache_ = std::max<std::int64_t>(max_timestamp, 0);
  saved_caches_.reset();
}

void ChangeDag::clear_shallow_start() {
  if (!node_map_.empty()) panic("assertion failed: self.map.is_empty()");
  epoch_.renew();
  tail_.known = false;
  shallow_frontiers_ = {};
  shallow_vv_ = {};
  shallow_root_deps_ = {};
  vv_ = {};
  frontiers_ = {};
  next_lamport_cache_.reset();
  max_timestamp_cache_.reset();
}

// ---- queries ----

std::optional<Lamport> ChangeDag::lamport_of(ID id) const {
  DagNodePtr node = get_node(id);
  if (!node) return std::nullopt;
  return node->lamport_of(id.counter);
}

// One more than the highest lamport among the deps: lamports 4 and 9 give 10, and no deps give 0.
// None is returned as soon as one dep is not found.
std::optional<Lamport> ChangeDag::next_lamport_strict(const Frontiers& deps) const {
  Lamport best = 0;
  for (ID id : deps.heads()) {
    auto l = lamport_of(id);
    if (!l) return std::nullopt;
    best = std::max(best, *l + 1);
  }
  return best;
}

Lamport ChangeDag::next_lamport(const Frontiers& deps) {
  if (deps.is_empty()) return 0;
  // The caches stand for the committed version while a transaction is open.
  bool store = !pending_ && deps == frontiers_;
  if (store && next_lamport_cache_) return *next_lamport_cache_;
  auto l = next_lamport_strict(deps);
  // Unlike next_lamport_strict, this requires every dep to be in the graph.
  if (!l) panic(kUnreachable);
  if (store) next_lamport_cache_ = *l;
  return *l;
}

// Callers must expect none: the cache is empty during a transaction and after a change whose
// effect on the maximum could not be told, and nothing recomputes it here.
std::optional<std::int64_t> ChangeDag::max_timestamp() const { return max_timestamp_cache_; }

std::optional<VersionVector> ChangeDag::vv_of_id(ID id) const {
  DagNodePtr node = get_node(id);
  if (!node) return std::nullopt;
  VersionVector vv = *node_vv(node);
  // The node's start version covers the other peers for all its ops; only the own counter depends
  // on id. For 1@7 in a node starting at 1@5, the peer's end is 8.
  vv.insert(id.peer, saturating_counter_add(id.counter, 1));
  return vv;
}

// Takes the last op of each peer, leaving out those in the trimmed part. The result is not
// minimal: one head may lie in the history of another, which vv_to_frontiers then shrinks away.
Frontiers ChangeDag::vv_heads(const VersionVector& vv) const {
  Frontiers heads;
  for (auto [peer, c] : vv.sorted_entries()) {
    if (c <= 0) continue;
    ID last{peer, c - 1};
    if (shallow_vv_.includes_id(last)) continue;
    heads.push(last);
  }
  return heads;
}

base::Result<Frontiers, KelmError> ChangeDag::vv_to_frontiers(const VersionVector& vv) const {
  if (vv == vv_) return frontiers_;
  if (vv.empty()) return Frontiers();
  Frontiers heads = vv_heads(vv);
  // No op of vv lies beyond the trimmed part, so the start of the kept history stands in for it.
  if (heads.is_empty()) return shallow_frontiers_;
  for (ID id : heads.heads()) {
    if (!get_node(id)) return base::Err(KelmError::frontiers_not_found(id));
  }
  return kelm::shrink_frontiers(*this, heads);
}

Frontiers ChangeDag::vv_to_frontiers_lenient(const VersionVector& vv) const {
  auto f = vv_to_frontiers(vv);
  return f ? std::move(f).value() : vv_heads(vv);
}

std::optional<VersionVector> ChangeDag::frontiers_to_vv(const Frontiers& f) const {
  // shallow_vv_ is the version of these deps, so it is given without looking up nodes for ops of
  // the trimmed part.
  if (!shallow_vv_.empty() && f == shallow_root_deps_) return shallow_vv_;
  if (f == frontiers_) return vv_;
  VersionVector out;
  for (ID x : f.heads()) {
    DagNodePtr node = get_node(x);
    if (!node) return std::nullopt;
    out.merge(*node_vv(node));
    if (x.counter >= 0) out.extend_to_include_end(x.peer, saturating_counter_add(x.counter, 1));
  }
  return out;
}

std::optional<bool> ChangeDag::id_in_history(ID x, ID y) const {
  // Ops of one peer form a chain, so the counters decide; an op counts as in its own history. This
  // answer does not check that x is in the graph, while for different peers an unknown x gives
  // none.
  if (x.peer == y.peer) return y.counter <= x.counter;
  // What the kept history stands on holds the whole trimmed part, as far as it can tell; that
  // is only so when it stands on x alone (one of several concurrent roots has less behind it).
  if (!shallow_vv_.empty() && shallow_root_deps_.as_single() == x) return shallow_vv_.includes_id(y);
  DagNodePtr node = get_node(x);
  if (!node) return std::nullopt;
  // Computing the start version would visit all ancestors and read their blocks. While some are
  // unread, a search that can stop early is used instead.
  if (!node->vv && !unparsed_vv_.empty()) return id_in_history_walk(node, y);
  return node_vv(node)->includes_id(y);
}

std::optional<bool> ChangeDag::id_in_history_walk(const DagNodePtr& x_node, ID y) const {
  if (shallow_vv_.includes_id(y)) return true;
  DagNodePtr y_node = get_node(y);
  // An op past the graph's end is in no history, as the start versions of a built graph say.
  if (!y_node) return false;
  const Lamport y_lamport = y_node->lamport_of(y.counter);
  // Lamports rise along dependencies, so a node starting at or below y's lamport cannot have y
  // before it. With y at lamport 20, a node starting at 15 is dropped with everything behind it.
  if (y_lamport >= x_node->lamport) return false;
  // Handles: a dep looked up below may load a block that replaces a stacked node in the map.
  std::vector<DagNodePtr> stack{x_node};
  std::set<ID> visited;
  while (!stack.empty()) {
    DagNodePtr n = std::move(stack.back());
    stack.pop_back();
    if (n->vv) {
      if (n->vv->includes_id(y)) return true;
      continue;
    }
    if (!shallow_vv_.empty() && n->deps == shallow_root_deps_) {
      if (shallow_vv_.includes_id(y)) return true;
      continue;
    }
    for (ID dep : n->deps.heads()) {
      if (dep.peer == y.peer && dep.counter >= y.counter) return true;
      // y itself is not trimmed, as checked at the start, so nothing behind a trimmed dep can be
      // y.
      if (shallow_vv_.includes_id(dep)) continue;
      DagNodePtr d = get_node(dep);
      // Only a node starting after y can hold y in its history.
      if (!d || y_lamport >= d->lamport || !visited.insert(d->id_start()).second) continue;
      stack.push_back(std::move(d));
    }
  }
  return false;
}

base::Result<Frontiers, KelmError> ChangeDag::shrink_frontiers(const Frontiers& f) const {
  return kelm::shrink_frontiers(*this, f);
}

bool ChangeDag::contains_version(const Frontiers& f) const {
  for (ID id : f.heads()) {
    if (id.counter < 0 || vv_.empty() || id.counter >= vv_.get_or_zero(id.peer)) return false;
  }
  return !is_before_shallow_start(f);
}

bool ChangeDag::is_before_shallow_start(const Frontiers& f) const {
  if (shallow_vv_.empty()) return false;
  // The empty version lacks even the trimmed ops, so it comes before the start whenever there is
  // one.
  if (f.is_empty()) return true;
  std::vector<ID> ids = f.ids();
  for (ID id : ids) {
    if (shallow_vv_.includes_id(id)) return true;
  }
  bool any_start = std::any_of(ids.begin(), ids.end(), [&](ID id) { return shallow_frontiers_.contains(id); });
  if (!any_start) return false;
  if (f == shallow_frontiers_) return false;
  // A start of several heads: a version that keeps one head and has moved on from another
  // holds all of the start. Of one head, the other ids of f are beside it.
  if (shallow_frontiers_.len() < 2) return true;
  const std::vector<ID> start = shallow_frontiers_.ids();
  // With the start {1@5, 2@3}, the version {1@5, 2@7} holds both heads and is not before it, while
  // {1@5} alone lacks 2@3 if the two are concurrent, and is. A head that cannot be looked up
  // counts as lacking.
  return !std::all_of(start.begin(), start.end(), [&](ID s) {
    return std::any_of(ids.begin(), ids.end(), [&](ID x) { return x == s || id_in_history(x, s).value_or(false); });
  });
}

// Finds the lowest lamport among ops that exactly one of the two versions has, or none when they
// hold the same ops. Lamports rise along a peer, so only its first differing op is looked at: for
// a {1: 5} and b {1: 3, 2: 2}, those are 1@3 and 2@0.
std::optional<Lamport> ChangeDag::min_lamport_of_difference(const VersionVector& a, const VersionVector& b) const {
  std::optional<Lamport> best;
  auto consider = [&](const VersionVector& x, const VersionVector& y) {
    for (auto [peer, cx] : x.sorted_entries()) {
      if (cx <= 0) continue;
      Counter cy = std::max<Counter>(y.get_or_zero(peer), 0);
      if (cy >= cx) continue;
      auto l = lamport_of(ID{peer, cy});
      if (!l) panic("op " + to_string(ID{peer, cy}) + " of a tree diff version is not in the DAG");
      best = best ? std::min(*best, *l) : *l;
    }
  };
  consider(a, b);
  consider(b, a);
  return best;
}

// ---- rollback scope ----

void ChangeDag::open_journal() {
  // The small state is copied now; nodes are saved one at a time as put_node first replaces or
  // adds them. The pending node is not part of it.
  journal_ = Journal{vv_, frontiers_, next_lamport_cache_, max_timestamp_cache_, unparsed_vv_, pending_dep_points_, {}};
}

void ChangeDag::close_journal() { journal_.reset(); }

void ChangeDag::rollback_journal() {
  if (!journal_) return;
  Journal j = std::move(*journal_);
  journal_.reset();
  epoch_.renew();
  // Both caches hold iterators into the map and must be dropped before entries are erased below.
  tail_.known = false;
  recent_.forget();
  for (auto& [key, node] : j.saved) {
    if (node) node_map_[key] = std::move(node);
    else node_map_.erase(key);
  }
  vv_ = std::move(j.vv);
  frontiers_ = std::move(j.frontiers);
  next_lamport_cache_ = j.next_lamport_cache;
  max_timestamp_cache_ = j.max_timestamp_cache;
  // Nodes read from blocks since the opening were removed above, so their ops must count as unread
  // again, and the cuts they had used up must be noted again.
  unparsed_vv_ = std::move(j.unparsed_vv);
  pending_dep_points_ = std::move(j.pending_dep_points);
}

std::string ChangeDag::dump() const {
  // The map lists only nodes that have been read, so blocks are loaded before it is printed. A
  // dash stands for an empty cache.
  ensure_all_loaded();
  std::string out = "vv " + debug_string(vv_) + "\nfrontiers " + debug_string(frontiers_) + "\n";
  out += "next_lamport " + (next_lamport_cache_ ? std::to_string(*next_lamport_cache_) : "-") +
         " max_ts " + (max_timestamp_cache_ ? std::to_string(*max_timestamp_cache_) : "-") + "\n";
  for (const auto& [key, n] : node_map_) {
    out += to_string(key) + " len " + std::to_string(n->len) + " lamport " + std::to_string(n->lamport) +
           " deps " + debug_string(n->deps) + (n->has_dependent ? " dependent" : "") + "\n";
  }
  return out;
}

}  // namespace kelm
