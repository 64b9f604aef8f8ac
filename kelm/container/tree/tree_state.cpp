/*
 * Keeps two maps in step: an entry for each node, which names its parent, and a sorted sibling set
 * for each parent. move_node and remove_node use the old entry to find the set a node has to
 * leave, so both maps change together. Walks towards the root follow the entries, walks downwards
 * follow the sets. A new position is first planned by generate_position_at, which moves no node,
 * and takes effect when the caller hands the planned keys to move_node. Planning can still draw
 * from the seeded random source, so repeating a plan may give other keys.
 */
#include "kelm/container/tree/tree_state.hpp"

#include <algorithm>
#include <deque>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// Shared empty set, so that children() can return a reference for a parent without a list and add
// nothing to the map.
const SiblingSet& no_children() {
  static const SiblingSet empty;
  return empty;
}

// Sort key of a node among its siblings. A node without a position sorts as if it had the default
// key, and the id part orders siblings whose positions are equal.
NodePosition key_of(const std::optional<FractionalIndex>& position, const IdFull& id) {
  return NodePosition{position ? *position : FractionalIndex::default_key(), id.idlp()};
}

}  // namespace

TreeParentId TreeParentId::from_optional(std::optional<TreeID> id) {
  if (!id) return root();
  if (*id == kDeletedRootId) return deleted();
  return node(*id);
}

std::optional<TreeID> TreeParentId::to_optional() const {
  switch (kind_) {
    case Kind::Node: return id_;
    case Kind::Root: return std::nullopt;
    case Kind::Deleted: return kDeletedRootId;
    case Kind::Unexist: break;
  }
  panic(kUnreachable);
}

TreeState::TreeState(PeerID peer) : peer_(peer) {}

// Creates the list when the parent has none, so a mere lookup here can grow children_; the const
// readers use find instead.
SiblingSet& TreeState::siblings(const TreeParentId& parent) { return children_[parent]; }

// Destroys the emptied sets, so a reference that children() gave to one of them must not be used
// afterwards.
void TreeState::drop_empty_child_lists() {
  for (auto it = children_.begin(); it != children_.end();) {
    it = it->second.empty() ? children_.erase(it) : std::next(it);
  }
  children_.rehash(0);
}

void TreeState::insert_sibling(const TreeParentId& parent, SiblingEntry entry) {
  siblings(parent).insert(std::move(entry));
}

void TreeState::remove_sibling(const TreeParentId& parent, TreeID target) {
  auto it = children_.find(parent);
  if (it != children_.end()) it->second.remove(target);
}

// Both refusals come before the first change. Without with_check the caller must itself rule out
// cycles and missing parents, as decode_tree_state does.
base::Result<void, KelmError> TreeState::move_node(TreeID target, TreeParentId parent, IdFull last_move_id,
                                                   std::optional<FractionalIndex> position, bool with_check) {
  if (parent.kind() == TreeParentId::Kind::Unexist) panic(kUnreachable);
  if (with_check) {
    if (parent.is_node() && !contains(parent.id())) {
      return base::Err(KelmError::tree_error(KelmTreeError::tree_node_parent_not_found(parent.id())));
    }
    if (is_ancestor_of(target, parent)) return base::Err(KelmError::tree_error(KelmTreeError::cyclic_move_error()));
  }
  // The old parent is recorded in the entry, so the node has to leave its old set before the entry
  // is overwritten; otherwise it would stay listed under two parents.
  if (auto it = nodes_.find(target); it != nodes_.end()) remove_sibling(it->second.parent, target);
  // key_of must read the position before the next line moves it away.
  insert_sibling(parent, SiblingEntry{key_of(position, last_move_id), target});
  nodes_[target] = TreeNodeEntry{parent, std::move(position), last_move_id};
  return {};
}

// Leaves the children's entries alone: they go on naming the removed node as their parent.
// is_ancestor_of panics when its climb meets such a gap, and is_node_deleted then gives no answer.
void TreeState::remove_node(TreeID target) {
  auto it = nodes_.find(target);
  if (it == nodes_.end()) return;
  remove_sibling(it->second.parent, target);
  nodes_.erase(it);
}

// Climbs from parent towards the root and counts parent itself, so a move of a node under itself
// is also caught. With c under b and b under a, asking whether a is above c visits c, b and a and
// returns true. A candidate that is not stored, as when a move creates it, gives false at once.
bool TreeState::is_ancestor_of(TreeID candidate, TreeParentId parent) const {
  if (nodes_.empty() || !contains(candidate)) return false;
  // A climb without a cycle meets each stored node at most once, so the node count is enough steps
  // and needing more proves a cycle.
  std::size_t budget = nodes_.size();
  TreeParentId cur = parent;
  while (true) {
    switch (cur.kind()) {
      case TreeParentId::Kind::Root:
      case TreeParentId::Kind::Deleted: return false;
      case TreeParentId::Kind::Unexist: panic(kUnreachable);
      case TreeParentId::Kind::Node: break;
    }
    if (budget == 0) panic("tree parent cycle");
    --budget;
    if (cur.id() == candidate) return true;
    auto it = nodes_.find(cur.id());
    if (it == nodes_.end()) panic(kUnwrapNone);
    if (it->second.parent == cur) panic("is_ancestor_of loop");
    cur = it->second.parent;
  }
}

// Climbs until Root or Deleted decides, because a descendant of a deleted node keeps its own
// parent. With b under a and a under Deleted, asking for b steps to a and returns true. The result
// is empty when the target or a node above it is not stored.
std::optional<bool> TreeState::is_node_deleted(TreeID target) const {
  std::size_t budget = nodes_.size();
  TreeID cur = target;
  while (true) {
    auto it = nodes_.find(cur);
    if (it == nodes_.end()) return std::nullopt;
    const TreeParentId& p = it->second.parent;
    switch (p.kind()) {
      case TreeParentId::Kind::Root: return false;
      case TreeParentId::Kind::Deleted: return true;
      case TreeParentId::Kind::Unexist: panic(kUnreachable);
      case TreeParentId::Kind::Node: break;
    }
    if (budget == 0) panic("tree parent cycle");
    --budget;
    cur = p.id();
  }
}

std::optional<TreeParentId> TreeState::parent_of(TreeID target) const {
  auto it = nodes_.find(target);
  if (it == nodes_.end()) return std::nullopt;
  return it->second.parent;
}

const TreeNodeEntry* TreeState::entry(TreeID target) const {
  auto it = nodes_.find(target);
  return it == nodes_.end() ? nullptr : &it->second;
}

// A direct child of Deleted has no index, but a node deeper in a deleted subtree still reports its
// place under its own parent.
std::optional<std::size_t> TreeState::index_of(TreeID target) const {
  auto it = nodes_.find(target);
  if (it == nodes_.end() || it->second.parent.kind() == TreeParentId::Kind::Deleted) return std::nullopt;
  auto set = children_.find(it->second.parent);
  if (set == children_.end()) return std::nullopt;
  return set->second.index_of(target);
}

const SiblingSet& TreeState::children(TreeParentId parent) const {
  auto it = children_.find(parent);
  return it == children_.end() ? no_children() : it->second;
}

// Dropping the generator makes a later enable start the seeded sequence from its beginning.
void TreeState::disable_fractional_index() {
  generation_enabled_ = false;
  rng_.reset();
}

// When generation is already on, this changes the jitter and keeps the generator, so its sequence
// continues.
void TreeState::enable_fractional_index(std::uint8_t jitter) {
  if (!generation_enabled_) {
    // The jitter source is seeded from the local peer, so one peer's keys are reproducible.
    rng_.emplace(peer_);
    generation_enabled_ = true;
  }
  jitter_ = jitter;
}

OptKey TreeState::key_between(const OptKey& lo, const OptKey& hi) {
  if (jitter_active_) {
    // A new state starts enabled but without a generator, so it is made on first use.
    if (!rng_) rng_.emplace(peer_);
    return fractional_index_new_between_with_jitter(lo, hi, *rng_, jitter_);
  }
  return fractional_index_new_between(lo, hi);
}

std::optional<std::vector<FractionalIndex>> TreeState::keys_between(const OptKey& lo, const OptKey& hi,
                                                                    std::size_t n) {
  if (jitter_active_) {
    if (!rng_) rng_.emplace(peer_);
    return fractional_index_generate_n_with_jitter(lo, hi, n, *rng_, jitter_);
  }
  return fractional_index_generate_n(lo, hi, n);
}

// A Respace plan pairs the target and the siblings after it with ascending keys; the caller has to
// apply all the pairs, since one alone may not sort correctly against the old keys.
PositionPlan TreeState::generate_position_at(TreeID target, TreeParentId parent, std::size_t index,
                                             DisabledPositionPolicy policy) {
  PositionPlan plan;
  if (!generation_enabled_) {
    if (policy == DisabledPositionPolicy::Refuse) return plan;
    if (policy == DisabledPositionPolicy::UseDefault) {
      plan.kind = PositionPlan::Kind::Single;
      plan.single = FractionalIndex::default_key();
      return plan;
    }
  }
  // With generation disabled this point is reached under GenerateWithoutJitter, and the flag then
  // keeps random bytes out even if a jitter value is still stored.
  jitter_active_ = generation_enabled_ && jitter_ > 0;
  const SiblingSet& set = siblings(parent);  // created when missing
  plan.kind = PositionPlan::Kind::Single;
  if (set.empty()) {
    plan.single = key_between(std::nullopt, std::nullopt);
    return plan;
  }
  // The new node goes before the sibling now at index. With 3 siblings, index 1 lies between
  // siblings 0 and 1, index 0 has no lower bound and index 3 no upper one.
  OptKey left = index > 0 && index - 1 < set.size() ? OptKey(set[index - 1].key.position) : std::nullopt;
  OptKey right = index < set.size() ? OptKey(set[index].key.position) : std::nullopt;
  if (left && right && left->bytes() == right->bytes()) {
    // Equal neighbours leave no key between them: give the run that shares the key fresh keys.
    std::vector<TreeID> collected;
    OptKey next_right;
    for (std::size_t i = index; i < set.size(); ++i) {
      if (set[i].key.position.bytes() != left->bytes()) {
        next_right = set[i].key.position;
        break;
      }
      collected.push_back(set[i].id);
    }
    // One key more than the collected siblings, the first being the target's. For sibling keys A,
    // A, B and index 1, the second A is collected, B is the upper bound, and two keys are made
    // between A and B.
    auto keys = keys_between(left, next_right, collected.size() + 1);
    if (!keys) panic(kUnwrapNone);
    plan.kind = PositionPlan::Kind::Respace;
    plan.respace.emplace_back(target, (*keys)[0]);
    for (std::size_t i = 0; i < collected.size(); ++i) plan.respace.emplace_back(collected[i], (*keys)[i + 1]);
    return plan;
  }
  OptKey key = key_between(left, right);
  if (!key) {
    // Stored keys that admit nothing between them (an upper key that is the lower one followed
    // by zero bytes): re-space from the left neighbour on instead of failing the edit.
    std::vector<TreeID> collected;
    for (std::size_t i = index; i < set.size(); ++i) collected.push_back(set[i].id);
    // No upper bound is needed, because every sibling from index on gets a new key.
    auto keys = keys_between(left, std::nullopt, collected.size() + 1);
    if (!keys) panic(kUnwrapNone);
    plan.kind = PositionPlan::Kind::Respace;
    plan.respace.emplace_back(target, (*keys)[0]);
    for (std::size_t i = 0; i < collected.size(); ++i) plan.respace.emplace_back(collected[i], (*keys)[i + 1]);
    return plan;
  }
  plan.single = std::move(key);
  return plan;
}

// Both orders list a parent before its children and siblings in set order. With a and b under the
// root, c under a, d under b and e under c, DepthFirstByParents gives a, b, c, e, d, since it
// emits all children of one parent before going deeper; BreadthFirst gives a, b, c, d, e.
std::vector<TreeNodeRecord> TreeState::nodes_under(TreeParentId root, TraversalOrder order) const {
  std::vector<TreeNodeRecord> out;
  auto emit = [&](const TreeParentId& parent, std::size_t index, TreeID id) {
    const TreeNodeEntry* e = entry(id);
    if (!e) panic(kUnwrapNone);
    out.push_back(TreeNodeRecord{id, parent, e->position, index, e->last_move_id});
  };
  if (order == TraversalOrder::DepthFirstByParents) {
    std::vector<TreeParentId> stack{root};
    while (!stack.empty()) {
      TreeParentId parent = stack.back();
      stack.pop_back();
      const auto& set = children(parent);
      std::size_t index = 0;
      for (const SiblingEntry& e : set) emit(parent, index++, e.id);
      const std::size_t first = stack.size();
      for (const SiblingEntry& e : set) stack.push_back(TreeParentId::node(e.id));
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());  // first child on top
    }
    return out;
  }
  std::deque<std::pair<TreeParentId, std::size_t>> queue;
  auto enqueue_children = [&](const TreeParentId& parent) {
    const auto& set = children(parent);
    for (std::size_t i = 0; i < set.size(); ++i) queue.emplace_back(parent, i);
  };
  enqueue_children(root);
  while (!queue.empty()) {
    auto [parent, i] = queue.front();
    queue.pop_front();
    TreeID id = children(parent)[i].id;
    emit(parent, i, id);
    enqueue_children(TreeParentId::node(id));
  }
  return out;
}

KelmValue TreeState::get_value() const {
  return get_value([](TreeID id) { return KelmValue::container(ContainerID::normal(id.id(), ContainerType::map())); });
}

KelmValue TreeState::get_value(const std::function<KelmValue(TreeID)>& meta_of) const {
  // Preorder without recursion, then maps built children-first in reverse order.
  std::vector<TreeNodeRecord> order = nodes_under(TreeParentId::root(), TraversalOrder::DepthFirstByParents);
  std::unordered_map<TreeID, KelmValue, TreeIdHash> built;
  // Read backwards, each node comes after its children, so their finished maps are already in
  // built.
  for (std::size_t k = order.size(); k-- > 0;) {
    const TreeNodeRecord& r = order[k];
    KelmList kids;
    for (const SiblingEntry& c : children(TreeParentId::node(r.id))) kids.push_back(std::move(built.at(c.id)));
    // The moved-from values go once the parent's list holds them, so built keeps just the maps
    // still waiting for a parent, in the end those of the root's children.
    for (const SiblingEntry& c : children(TreeParentId::node(r.id))) built.erase(c.id);
    KelmMap m;
    m["id"] = KelmValue::string(to_string(r.id));
    m["parent"] = r.parent.is_node() ? KelmValue::string(to_string(r.parent.id())) : KelmValue::null();
    m["meta"] = meta_of(r.id);
    m["index"] = KelmValue(static_cast<std::int64_t>(r.index));
    m["fractional_index"] =
        KelmValue::string((r.position ? *r.position : FractionalIndex::default_key()).to_string());
    m["children"] = KelmValue::list(std::move(kids));
    built.emplace(r.id, KelmValue::map(std::move(m)));
  }
  KelmList top;
  for (const SiblingEntry& c : children(TreeParentId::root())) top.push_back(std::move(built.at(c.id)));
  return KelmValue::list(std::move(top));
}

}  // namespace kelm
