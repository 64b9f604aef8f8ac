/*
 * Computes how a tree changes between two versions by retracting and replaying move ops in
 * (lamport, peer) order. All known ops sit in one ordered map, while each node has a set of the
 * ops currently applied to it; its newest effective op decides its parent. A checkout first brings
 * the cache silently to the start version, then undoes ops newest first down to the earliest
 * difference, and replays those the target version contains. Each effective step becomes a delta
 * item. The calculator either runs such a checkout or turns collected ops directly into items.
 */
#include "kelm/diff_calc/tree/tree_diff_cache.hpp"

#include <algorithm>
#include <string>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

std::string parent_text(const TreeParentId& p) {
  switch (p.kind()) {
    case TreeParentId::Kind::Node: return "Node(" + debug_string(p.id()) + ")";
    case TreeParentId::Kind::Root: return "Root";
    case TreeParentId::Kind::Deleted: return "Deleted";
    case TreeParentId::Kind::Unexist: return "Unexist";
  }
  return "Unexist";
}

// Deletes have no position; for other kinds the key is rebuilt from the op's bytes.
std::optional<FractionalIndex> op_position(const TreeOpData& op) {
  if (op.kind == TreeOpKind::Delete) return std::nullopt;
  return FractionalIndex::from_bytes(op.position);
}

FractionalIndex position_or_default(const std::optional<FractionalIndex>& p) {
  return p ? *p : FractionalIndex::default_key();
}

}  // namespace

void tree_children_create_items(TreeID parent, const std::vector<TreeCachedChild>& children, TreeDelta& out) {
  out.reserve(out.size() + children.size());
  for (const TreeCachedChild& child : children) {
    // Cached children must carry a position, as a Create item cannot do without one.
    if (!child.position) panic(kUnwrapNone);
    out.push_back(TreeDeltaItem{child.target, tree_delta::Create{TreeParentId::node(parent), *child.position},
                                child.last_move_op});
  }
}

// A delete counts as a move under the deleted root, whatever parent the op itself holds.
TreeParentId tree_op_parent(const TreeOpData& op) {
  if (op.kind == TreeOpKind::Delete) return TreeParentId::deleted();
  return TreeParentId::from_optional(op.parent);
}

Lamport frontiers_max_lamport(const Frontiers& frontiers, const ChangeDag& dag) {
  // No heads means no upper bound, so a scan limited by this value runs to the last known op.
  if (frontiers.is_empty()) return ~Lamport(0);
  Lamport best = 0;
  for (ID id : frontiers.heads()) {
    auto l = dag.lamport_of(id);
    if (!l) panic("op " + to_string(id) + " of a tree diff version is not in the DAG");
    best = std::max(best, *l);
  }
  return best;
}

// Records the op without applying it. The key is lamport first, then peer, which is the replay
// order; adding the same id again replaces the entry.
void TreeDiffCache::add_op(std::shared_ptr<const TreeOpData> op, IdFull id) {
  all_ops_[Key{id.lamport, id.peer}] = {std::move(op), id.counter};
}

// Unlike a plain add, this applies the op at once, so it counts in node states before a checkout
// runs.
void TreeDiffCache::add_root_op(std::shared_ptr<const TreeOpData> op, IdFull id) {
  auto& entry = all_ops_[Key{id.lamport, id.peer}];
  entry = {std::move(op), id.counter};
  apply_op(TreeCacheOp{entry.first, id.peer, id.lamport, id.counter, false});
}

TreeCacheOp TreeDiffCache::cache_op(
    const std::map<Key, std::pair<std::shared_ptr<const TreeOpData>, Counter>>::value_type& e) const {
  return TreeCacheOp{e.second.first, e.first.second, e.first.first, e.second.second, false};
}

const TreeCacheOp* TreeDiffCache::last_effective(TreeID node) const {
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return nullptr;
  // Ineffective ops stay in the set and are passed over here.
  for (auto op = it->second.rbegin(); op != it->second.rend(); ++op) {
    if (op->effective) return &*op;
  }
  return nullptr;
}

TreeDiffCache::NodeState TreeDiffCache::node_state(TreeID node) const {
  const TreeCacheOp* op = last_effective(node);
  // A node with no effective op reports a parent that does not exist, which callers read as "not
  // created".
  if (!op) return NodeState{};
  return NodeState{tree_op_parent(*op->op), op_position(*op->op), op->id()};
}

// Follows parents upwards until the chain leaves the nodes. Ending at the root or at an unknown
// node counts as not deleted.
bool TreeDiffCache::is_deleted(TreeParentId parent) const {
  // A chain without a cycle cannot outlast this budget: every known node once, plus one unknown.
  std::size_t budget = nodes_.size() + 1;
  while (parent.is_node()) {
    if (budget-- == 0) panic("tree diff cache parent cycle");
    parent = node_state(parent.id()).parent;
  }
  return parent.kind() == TreeParentId::Kind::Deleted;
}

// Stores the op and tells whether it took effect. It has none when its target is already among the
// ancestors of the new parent. With B under A, moving A under B walks from B to A, meets the
// target and is marked ineffective.
bool TreeDiffCache::apply_op(const TreeCacheOp& op) {
  TreeCacheOp stored = op;
  stored.effective = true;
  TreeParentId parent = tree_op_parent(*op.op);
  if (parent.is_node() && nodes_.count(op.op->target)) {
    std::size_t budget = nodes_.size() + 1;
    TreeParentId cur = parent;
    while (cur.is_node()) {
      if (budget-- == 0) panic("tree diff cache parent cycle");
      if (cur.id() == op.op->target) {
        stored.effective = false;
        break;
      }
      cur = node_state(cur.id()).parent;
    }
  }
  // Raised for ineffective ops too, since they are stored and have to be found again when undoing.
  max_lamport_ = std::max(max_lamport_, op.lamport);
  Counter end = saturating_counter_add(op.counter, 1);
  if (end < 1) {
    VersionVector trimmed;
    for (auto [p, c] : current_vv_) {
      if (p != op.peer) trimmed.insert(p, c);
    }
    current_vv_ = std::move(trimmed);
  } else {
    current_vv_.insert(op.peer, end);
  }
  OpSet& set = nodes_[op.op->target];
  // Inserting into a set keeps an equal element already there, so the old one goes first or its
  // outdated effective flag would survive.
  set.erase(stored);
  set.insert(stored);
  return stored.effective;
}

std::optional<TreeCacheOp> TreeDiffCache::remove_op(TreeID target, IdLp id) {
  auto it = nodes_.find(target);
  if (it == nodes_.end()) return std::nullopt;
  TreeCacheOp probe;
  // Peer and lamport are all the lookup fills in, so the set's ordering must depend on nothing
  // else.
  probe.peer = id.peer;
  probe.lamport = id.lamport;
  auto found = it->second.find(probe);
  if (found == it->second.end()) return std::nullopt;
  // The copy keeps the effective flag, from which the checkout decides whether undoing this op
  // changes anything.
  TreeCacheOp out = *found;
  it->second.erase(found);
  return out;
}

// Moves the cache to the given version without producing items.
void TreeDiffCache::bring_to(const ChangeDag& dag, const TreeVersion& from) {
  // The first call adopts the shallow start version, so that the comparison below does not treat
  // history before it as missing.
  if (!initialized_) {
    initialized_ = true;
    if (!dag.shallow_start_frontiers().is_empty()) {
      auto vv = dag.frontiers_to_vv(dag.shallow_start_frontiers());
      if (!vv) panic("the shallow root version must be in the DAG");
      current_vv_ = *vv;
    }
  }
  if (current_vv_ == from.vv) return;
  auto m = dag.min_lamport_of_difference(current_vv_, from.vv);
  // The vectors can differ without an op between them, for example by a negative counter; adopting
  // the vector is then enough.
  if (!m) {
    current_vv_ = from.vv;
    return;
  }
  if (max_lamport_ >= *m) {
    // Ops common to both versions are retracted too when they lie at or above the first
    // difference, because whether a move takes effect depends on the ops before it. The replay
    // below decides that anew.
    for (auto it = all_ops_.lower_bound(Key{*m, 0}); it != all_ops_.end() && it->first.first <= max_lamport_; ++it) {
      remove_op(it->second.first->target, IdLp{it->first.second, it->first.first});
    }
    // Lamports are unsigned, so 0 is handled apart: 0 - 1 would wrap to the largest value.
    max_lamport_ = std::min(max_lamport_, *m == 0 ? 0 : *m - 1);
  }
  Lamport upper = std::max(*m, frontiers_max_lamport(from.frontiers, dag));
  for (auto it = all_ops_.lower_bound(Key{*m, 0}); it != all_ops_.end() && it->first.first <= upper; ++it) {
    // A negative counter would pass the next test even for a peer the version does not contain, as
    // -1 < 0.
    if (it->second.second < 0) continue;
    if (it->second.second < from.vv.get_or_zero(it->first.second)) apply_op(cache_op(*it));
  }
  current_vv_ = from.vv;
}

// Moves a node between parents in the child index. A node whose old parent does not exist is
// simply added; otherwise it must be found somewhere, or the index no longer matches the ops and
// this panics.
void TreeDiffCache::children_move(Children& children, TreeID node, const TreeParentId& from, const TreeParentId& to) {
  bool removed = false;
  if (from.kind() != TreeParentId::Kind::Unexist) {
    auto set = children.find(from);
    removed = set != children.end() && set->second.erase(node) > 0;
    if (!removed) {
      // The node may be filed under another parent than the one named, so all child sets are
      // searched before giving up.
      for (auto& [parent, kids] : children) {
        if (kids.erase(node)) {
          removed = true;
          break;
        }
      }
      if (!removed) {
        panic("target " + debug_string(node) + " should be present in TreeParentToChildrenCache before moving from " +
              parent_text(from) + " to " + parent_text(to));
      }
    }
  }
  children[to].insert(node);
}

// Appends Create items for everything below a node. A parent's item precedes those of its
// children, and siblings are emitted together in sorted order; the stack then expands the last
// sibling first.
void TreeDiffCache::subtree_creates(TreeID top, const Children& children, TreeDelta& out) const {
  struct Record {
    TreeID child;
    std::optional<FractionalIndex> position;
    IdFull id;
  };
  std::vector<TreeID> stack{top};
  while (!stack.empty()) {
    TreeID n = stack.back();
    stack.pop_back();
    auto kids = children.find(TreeParentId::node(n));
    if (kids == children.end() || kids->second.empty()) continue;
    std::vector<Record> records;
    for (TreeID child : kids->second) {
      const TreeCacheOp* op = last_effective(child);
      if (!op) panic("child " + debug_string(child) + " has no last effective move");
      // The child index and the effective ops must agree on the parent, or the items would
      // describe a different tree.
      if (!(tree_op_parent(*op->op) == TreeParentId::node(n))) panic("assertion `left == right` failed");
      records.push_back(Record{child, op_position(*op->op), op->id()});
    }
    // Siblings without a position come first, then by position; equal positions fall back to
    // lamport and peer, which makes the order independent of how the set iterates.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
      if (a.position.has_value() != b.position.has_value()) return !a.position.has_value();
      if (a.position && *a.position != *b.position) return *a.position < *b.position;
      if (a.id.lamport != b.id.lamport) return a.id.lamport < b.id.lamport;
      return a.id.peer < b.id.peer;
    });
    for (const Record& r : records) {
      out.push_back(TreeDeltaItem{r.child, tree_delta::Create{TreeParentId::node(n), position_or_default(r.position)}, r.id});
      stack.push_back(r.child);
    }
  }
}

TreeDelta TreeDiffCache::checkout_diff(const ChangeDag& dag, const TreeVersion& from, const TreeVersion& to) {
  const DiagnosticSpan span("kelm_internal::diff_calc::tree", "checkout_diff", DiagnosticLevel::Info);
  bring_to(dag, from);
  // The index is rebuilt for each checkout and describes the start version; from here on it must
  // change along with every effective op.
  Children children;
  for (const auto& [node, ops] : nodes_) {
    if (node == kDeletedRootId) continue;
    const TreeCacheOp* op = last_effective(node);
    if (op) children[tree_op_parent(*op->op)].insert(node);
  }
  TreeDelta out;
  auto m = dag.min_lamport_of_difference(from.vv, to.vv);
  if (!m) {
    current_vv_ = to.vv;
    return out;
  }
  if (max_lamport_ >= *m) {
    auto first = all_ops_.lower_bound(Key{*m, 0});
    // The largest peer id makes the bound include every op at the highest applied lamport.
    auto last = all_ops_.upper_bound(Key{max_lamport_, ~PeerID(0)});
    // Newest first, so that after each removal the node's state is the one that held just before
    // that op.
    for (auto it = std::make_reverse_iterator(last); it != std::make_reverse_iterator(first); ++it) {
      TreeID target = it->second.first->target;
      auto removed = remove_op(target, IdLp{it->first.second, it->first.first});
      if (!removed || !removed->effective) continue;
      NodeState now = node_state(target);
      TreeParentId old_parent = tree_op_parent(*removed->op);
      bool old_deleted = is_deleted(old_parent);
      bool new_deleted = is_deleted(now.parent);
      // The op whose id equals the node's id created it. Once it is undone, no earlier state of
      // the node may remain.
      if (removed->peer == target.peer && removed->counter == target.counter &&
          now.parent.kind() != TreeParentId::Kind::Unexist) {
        panic("assertion failed: old_parent = " + parent_text(now.parent) + " instead");
      }
      // The index is updated before any subtree is listed, so the listing sees the tree after this
      // step.
      children_move(children, target, old_parent, now.parent);
      TreeDeltaAction action = tree_delta::UnCreate{};
      // The action follows from where the node was and where it is now. Undoing a delete of a node
      // formerly under the root goes from deleted to alive, which is a Create; undoing a restore
      // goes the other way, a Delete.
      if (now.parent.kind() == TreeParentId::Kind::Unexist) {
        action = tree_delta::UnCreate{};
      } else if (old_deleted && new_deleted) {
        action = tree_delta::MoveInDelete{now.parent, now.position};
      } else if (old_deleted) {
        action = tree_delta::Create{now.parent, position_or_default(now.position)};
      } else if (new_deleted) {
        action = tree_delta::Delete{now.parent, now.position};
      } else {
        action = tree_delta::Move{now.parent, position_or_default(now.position)};
      }
      bool creates = std::holds_alternative<tree_delta::Create>(action);
      out.push_back(TreeDeltaItem{target, std::move(action), now.id});
      // Descendants of a revived node may have no op in the changed range, so their Create items
      // have to be produced here.
      if (creates) subtree_creates(target, children, out);
    }
    max_lamport_ = std::min(max_lamport_, *m == 0 ? 0 : *m - 1);
  }
  Lamport upper = std::max(*m, frontiers_max_lamport(to.frontiers, dag));
  for (auto it = all_ops_.lower_bound(Key{*m, 0}); it != all_ops_.end() && it->first.first <= upper; ++it) {
    Counter counter = it->second.second;
    PeerID peer = it->first.second;
    // Ops outside the target version are skipped, including those just undone.
    if (counter < 0 || counter >= to.vv.get_or_zero(peer)) continue;
    const TreeOpData& op = *it->second.first;
    // Read before the op is applied, since afterwards the node's state would already be the new
    // one.
    NodeState old = node_state(op.target);
    TreeParentId parent = tree_op_parent(op);
    bool new_deleted = is_deleted(parent);
    bool old_alive = old.parent.kind() != TreeParentId::Kind::Unexist && !is_deleted(old.parent);
    TreeCacheOp cop = cache_op(*it);
    // An ineffective op is stored for later undoing but yields no item and leaves the child index
    // alone.
    if (!apply_op(cop)) continue;
    std::optional<FractionalIndex> position = op_position(op);
    TreeDeltaAction action = tree_delta::UnCreate{};
    // A node that did not exist is treated like a deleted one: under a live parent it becomes a
    // Create, under a deleted parent a MoveInDelete.
    if (old_alive && new_deleted) {
      action = tree_delta::Delete{parent, position};
    } else if (old_alive) {
      action = tree_delta::Move{parent, position_or_default(position)};
    } else if (new_deleted) {
      action = tree_delta::MoveInDelete{parent, position};
    } else {
      action = tree_delta::Create{parent, position_or_default(position)};
    }
    bool creates = std::holds_alternative<tree_delta::Create>(action);
    out.push_back(TreeDeltaItem{op.target, std::move(action), cop.id()});
    children_move(children, op.target, old.parent, parent);
    if (creates) subtree_creates(op.target, children, out);
  }
  current_vv_ = to.vv;
  return out;
}

// Translates the op by its kind alone, without consulting any tree, so a move that would form a
// cycle is collected as well.
void TreeDiffCalculator::apply_change(const TreeOpData& op, IdFull id) {
  // In this mode the items come from the ops held by the cache instead.
  if (mode_ == Mode::Checkout) return;
  TreeDeltaAction action = tree_delta::UnCreate{};
  switch (op.kind) {
    case TreeOpKind::Create: action = tree_delta::Create{tree_op_parent(op), FractionalIndex::from_bytes(op.position)}; break;
    case TreeOpKind::Move: action = tree_delta::Move{tree_op_parent(op), FractionalIndex::from_bytes(op.position)}; break;
    case TreeOpKind::Delete: action = tree_delta::Delete{TreeParentId::deleted(), std::nullopt}; break;
  }
  items_.push_back(TreeDeltaItem{op.target, std::move(action), id});
}

TreeDiffCalculator::Result TreeDiffCalculator::calculate(TreeDiffCache& cache, const ChangeDag& dag,
                                                         const TreeVersion& from, const TreeVersion& to) {
  Result result;
  switch (mode_) {
    case Mode::Collect:
      result.diff = std::move(items_);
      result.mode_marker = 3;
      break;
    case Mode::CollectSorted:
      result.diff = std::move(items_);
      // Restores lamport order with the peer as tie-break; items with equal keys keep their order
      // of arrival.
      std::stable_sort(result.diff.begin(), result.diff.end(), [](const TreeDeltaItem& a, const TreeDeltaItem& b) {
        const IdFull& x = a.last_effective_move_op_id;
        const IdFull& y = b.last_effective_move_op_id;
        return x.lamport != y.lamport ? x.lamport < y.lamport : x.peer < y.peer;
      });
      result.mode_marker = 2;
      break;
    case Mode::Checkout:
      result.diff = cache.checkout_diff(dag, from, to);
      for (const TreeDeltaItem& item : result.diff) {
        // Each created node is paired with a map container under the node's own peer and counter,
        // including nodes revived with a subtree.
        if (std::holds_alternative<tree_delta::Create>(item.action)) {
          result.created.push_back(ContainerID::normal(item.target.peer, item.target.counter, ContainerType::map()));
        }
      }
      break;
  }
  // A moved-from vector has no guaranteed content, so clearing it lets the next round of
  // collecting start empty.
  items_.clear();
  return result;
}

}  // namespace kelm
