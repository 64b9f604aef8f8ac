// Tree handlers, attached and detached. A node a move or a metadata read cannot find is named in
// the refusal's text by its debug form (see kelm/core/kelm_error.cpp), not by its short text.
#include "kelm/handler/tree_handler.hpp"

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "kelm/core/panic.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {

// Node ids of a detached tree are local: peer 2^64 - 1 and a running counter. A parent link
// of none is the root; kDeletedRootId marks a deleted node.
struct DetachedTreeContent {
  // Entries stay after a delete, so presence here means the id was once created; is_alive tells
  // whether it is still reachable.
  std::unordered_map<TreeID, MapHandler, TreeIdHash> nodes;
  std::unordered_map<TreeID, std::optional<TreeID>, TreeIdHash> parents;
  // Sibling order is the vector's order. Each node stands in one list, the one its link in parents
  // names, so a change to either must update both.
  std::map<std::optional<TreeID>, std::vector<TreeID>> children;
  Counter next_counter = 0;

  const std::vector<TreeID>& children_of(const std::optional<TreeID>& parent) const {
    static const std::vector<TreeID> none;
    auto it = children.find(parent);
    return it == children.end() ? none : it->second;
  }
  // Whether the walk up from id reaches the root (false for unknown or deleted nodes).
  bool is_alive(TreeID id) const {
    std::optional<TreeID> cur = id;
    // A chain of n links takes n + 1 rounds, the last to see the empty link: a lone top node needs
    // two. Should the links ever form a loop, the budget ends the walk with false.
    for (std::size_t budget = parents.size() + 1; budget > 0; --budget) {
      if (!cur) return true;
      if (*cur == kDeletedRootId) return false;
      auto it = parents.find(*cur);
      if (it == parents.end()) return false;
      cur = it->second;
    }
    return false;
  }
  // Whether candidate is parent itself or one of its ancestors.
  bool is_ancestor_of(TreeID candidate, std::optional<TreeID> parent) const {
    // Starting at parent itself makes a move of a node under itself count as a cycle. With B under
    // A, candidate A and parent B match in the second round; a parent of none ends the loop at
    // once.
    for (std::size_t budget = parents.size() + 1; parent && budget > 0; --budget) {
      if (*parent == candidate) return true;
      auto it = parents.find(*parent);
      if (it == parents.end()) return false;
      parent = it->second;
    }
    return false;
  }
  // The node must be in parents and in its parent's list, as erase needs a found element. Call
  // this while parents still names the old parent, since that link picks the list to remove from.
  void unlink(TreeID id) {
    auto& list = children[parents.at(id)];
    list.erase(std::find(list.begin(), list.end(), id));
  }
};

namespace {

base::Result<void, KelmError> tree_err(KelmTreeError e) { return base::Err(KelmError::tree_error(e)); }

std::vector<TreeID> ids_of(const std::vector<SiblingEntry>& set) {
  std::vector<TreeID> out;
  out.reserve(set.size());
  for (const SiblingEntry& e : set) out.push_back(e.id);
  return out;
}

TreeOp make_tree_op(TreeOpKind kind, TreeID target, const TreeParentId& parent, const FractionalIndex* position) {
  TreeOpData data;
  data.kind = kind;
  data.target = target;
  if (kind != TreeOpKind::Delete) data.parent = parent.to_optional();
  if (position) data.position = position->bytes();
  return TreeOp{std::make_shared<const TreeOpData>(std::move(data))};
}

// A parent that new or moved nodes may go under: the root, or a live node.
template <class IsAlive, class Contains>
base::Result<void, KelmError> check_parent(const TreeParentId& parent, IsAlive&& is_alive, Contains&& contains) {
  switch (parent.kind()) {
    case TreeParentId::Kind::Root: return {};
    case TreeParentId::Kind::Deleted:
    case TreeParentId::Kind::Unexist: return tree_err(KelmTreeError::invalid_parent());
    case TreeParentId::Kind::Node: break;
  }
  // Existence is asked before liveness, so an id the tree lacks and a node that was deleted give
  // different errors. The two callbacks let detached content and TreeState share the rule.
  if (!contains(parent.id())) return tree_err(KelmTreeError::tree_node_parent_not_found(parent.id()));
  if (!is_alive(parent.id())) return tree_err(KelmTreeError::tree_node_deleted_or_not_exist(parent.id()));
  return {};
}

base::Result<void, KelmError> check_index(std::size_t index, std::size_t len) {
  // An index equal to len is the append position: with three siblings, 3 passes and 4 is refused.
  if (index > len) return tree_err(KelmTreeError::index_out_of_bound(len, index));
  return {};
}

}  // namespace

TreeHandler::TreeHandler() = default;
TreeHandler::TreeHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

// Asks the tree for a position, then records one create, followed by moves of siblings when the
// plan respaces them. Parent and index are not checked here: create does that before calling, and
// transfer_into relies on the order it works in.
base::Result<TreeID, KelmError> TreeHandler::tree_create_with_txn(Transaction& txn, TreeParentId parent,
                                                                  std::size_t index,
                                                                  DisabledPositionPolicy policy) const {
  if (!attached_) return base::Err(KelmError::misuse_detached_container("inner_state"));
  // Another document's transaction is refused by the op itself, after the position is planned.
  const TreeID target{txn.peer(), txn.next_id().counter};
  PositionPlan plan;
  {
    std::lock_guard lock(attached_->doc->state_lock());
    auto& tree = std::get<TreeState>(attached_->doc->state_locked(attached_->idx));
    plan = tree.generate_position_at(target, parent, index, policy);
  }
  switch (plan.kind) {
    case PositionPlan::Kind::NotEnabled: return base::Err(KelmError::tree_error(KelmTreeError::fractional_index_not_enabled()));
    case PositionPlan::Kind::Single: return tree_op_create_with_position(txn, target, parent, index, *plan.single);
    case PositionPlan::Kind::Respace: break;
  }
  // The create goes first because target was built from the counter the next op will get; a move
  // ahead of it would take that counter. respace[0] holds the new node's own position.
  WF_TRY_VOID(tree_op_create_with_position(txn, target, parent, index, plan.respace[0].second));
  for (std::size_t k = 1; k < plan.respace.size(); ++k) {
    const auto& [id, position] = plan.respace[k];
    // Old and new index are equal, as the create has already shifted these siblings and only their
    // positions change. With index 2 and three entries, the new node is at 2 and the siblings are
    // at 3 and 4.
    WF_TRY_VOID(tree_op_move_with_position(txn, id, parent, index + k, position, index + k));
  }
  return target;
}

base::Result<TreeID, KelmError> TreeHandler::tree_op_create_with_position(Transaction& txn, TreeID target,
                                                                          TreeParentId parent, std::size_t index,
                                                                          FractionalIndex position) const {
  if (!attached_) return base::Err(KelmError::misuse_detached_container("inner_state"));
  WF_TRY_VOID(need_txn(&txn));
  TreeOp op = make_tree_op(TreeOpKind::Create, target, parent, &position);
  WF_TRY_VOID(txn.apply_local_op(attached_->idx, std::move(op), TreeDiffItem::create(target, parent, index, position)));
  return target;
}

base::Result<void, KelmError> TreeHandler::tree_op_move_with_position(Transaction& txn, TreeID target,
                                                                      TreeParentId parent, std::size_t index,
                                                                      FractionalIndex position,
                                                                      std::size_t old_index) const {
  if (!attached_) return base::Err(KelmError::misuse_detached_container("inner_state"));
  TreeOp op = make_tree_op(TreeOpKind::Move, target, parent, &position);
  // Read before the op is applied; afterwards the state would answer with the new parent, and the
  // hint would lose where the node came from.
  std::optional<TreeParentId> old_parent = node_parent(target);
  if (!old_parent) return tree_err(KelmTreeError::tree_node_deleted_or_not_exist(target));
  WF_TRY_VOID(need_txn(&txn));
  TreeDiffItem hint = TreeDiffItem::move(target, parent, index, position, *old_parent, old_index);
  return txn.apply_local_op(attached_->idx, std::move(op), std::move(hint));
}

base::Result<MapHandler, KelmError> TreeHandler::get_meta(TreeID target) const {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    auto it = content_->nodes.find(target);
    if (it == content_->nodes.end()) return base::Err(KelmError::tree_error(KelmTreeError::tree_node_not_exist(target)));
    return it->second;
  }
  if (lacks_node(target)) return base::Err(KelmError::tree_error(KelmTreeError::tree_node_not_exist(target)));
  // The meta map's container id is made from the node's id, so no link has to be stored.
  // Registering it under this tree yields the index the handler needs.
  ContainerID meta = ContainerID::normal(target.id(), ContainerType::map());
  ContainerIdx idx = attached_->doc->register_container(meta, attached_->idx);
  return MapHandler(AttachedRef{attached_->doc, meta, idx});
}

// An empty result means the node is unknown, whereas a top node gives the root parent: the stored
// link is itself optional, and from_optional turns an empty one into a value.
std::optional<TreeParentId> TreeHandler::node_parent(TreeID target) const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    return std::get<TreeState>(attached_->doc->read_state_locked(attached_->idx)).parent_of(target);
  }
  std::lock_guard lock(shared_->mutex);
  auto it = content_->parents.find(target);
  if (it == content_->parents.end()) return std::nullopt;
  return TreeParentId::from_optional(it->second);
}

bool TreeHandler::lacks_node(TreeID target) const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    return !std::get<TreeState>(attached_->doc->read_state_locked(attached_->idx)).contains(target);
  }
  std::lock_guard lock(shared_->mutex);
  return content_->nodes.count(target) == 0;
}

namespace {

// The detached value: one flat map per live node, breadth-first from the root.
KelmValue detached_tree_value(const DetachedTreeContent& tree, bool deep) {
  struct Pending {
    std::size_t index;
    TreeID id;
    std::optional<TreeID> parent;
  };
  // The walk starts at the root's list and does not queue the one under kDeletedRootId, so deleted
  // nodes and what hangs below them are left out. Tops A and B with C under A give A at index 0, B
  // at 1, then C at 0 with parent A.
  std::deque<Pending> queue;
  const auto& top = tree.children_of(std::nullopt);
  for (std::size_t i = 0; i < top.size(); ++i) queue.push_back(Pending{i, top[i], std::nullopt});
  KelmList out;
  while (!queue.empty()) {
    Pending p = queue.front();
    queue.pop_front();
    auto node = tree.nodes.find(p.id);
    if (node == tree.nodes.end()) panic(kUnwrapNone);
    KelmMap m;
    m["id"] = KelmValue::string(to_string(p.id));
    m["parent"] = p.parent ? KelmValue::string(to_string(*p.parent)) : KelmValue::null();
    m["meta"] = deep ? node->second.get_deep_value() : KelmValue::string("UnResolved");
    m["index"] = KelmValue(static_cast<std::int64_t>(p.index));
    out.push_back(KelmValue::map(std::move(m)));
    const auto& kids = tree.children_of(p.id);
    for (std::size_t i = 0; i < kids.size(); ++i) queue.push_back(Pending{i, kids[i], p.id});
  }
  return KelmValue::list(std::move(out));
}

}  // namespace

KelmValue TreeHandler::get_value() const { return read(false); }
KelmValue TreeHandler::get_deep_value() const { return read(true); }

KelmValue TreeHandler::read(bool deep) const {
  if (attached_) return attached_->doc->read_value(attached_->idx, deep);
  std::lock_guard lock(shared_->mutex);
  return detached_tree_value(*content_, deep);
}

std::vector<TreeID> TreeHandler::children(TreeParentId parent) const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    return ids_of(std::get<TreeState>(attached_->doc->read_state_locked(attached_->idx)).children(parent));
  }
  if (parent.kind() == TreeParentId::Kind::Unexist) return {};
  std::lock_guard lock(shared_->mutex);
  return content_->children_of(parent.to_optional());
}

base::Result<TreeID, KelmError> TreeHandler::create(Transaction* txn, TreeParentId parent, std::size_t index) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    DetachedTreeContent& tree = *content_;
    WF_TRY_VOID(check_parent(
        parent, [&](TreeID id) { return tree.is_alive(id); }, [&](TreeID id) { return tree.nodes.count(id) != 0; }));
    // operator[] may leave an empty list behind when the index is then refused; children_of treats
    // that like a missing one. The counter advances after both checks, so a refused create uses up
    // no id.
    auto& siblings = tree.children[parent.to_optional()];
    WF_TRY_VOID(check_index(index, siblings.size()));
    TreeID id{kPeerIdMax, tree.next_counter++};
    tree.nodes.emplace(id, MapHandler());
    tree.parents.emplace(id, parent.to_optional());
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), id);
    return id;
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return create(&t, parent, index); });
  WF_TRY_VOID(need_txn(txn));
  {
    std::lock_guard lock(attached_->doc->state_lock());
    const auto& tree = std::get<TreeState>(attached_->doc->read_state_locked(attached_->idx));
    // is_node_deleted gives an optional, and comparing it with a definite false rejects an empty
    // answer as well as true.
    WF_TRY_VOID(check_parent(
        parent, [&](TreeID id) { return tree.is_node_deleted(id) == std::optional<bool>(false); },
        [&](TreeID id) { return tree.contains(id); }));
    WF_TRY_VOID(check_index(index, tree.children(parent).size()));
  }
  return tree_create_with_txn(*txn, parent, index, DisabledPositionPolicy::GenerateWithoutJitter);
}

// index counts the parent's children without the target, so both paths allow one less for a move
// within the same parent. In A, B, C, moving A to index 2 gives B, C, A, and index 3 is refused.
base::Result<void, KelmError> TreeHandler::move_to(Transaction* txn, TreeID target, TreeParentId parent,
                                                   std::size_t index) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    DetachedTreeContent& tree = *content_;
    if (!tree.is_alive(target)) return tree_err(KelmTreeError::tree_node_deleted_or_not_exist(target));
    WF_TRY_VOID(check_parent(
        parent, [&](TreeID id) { return tree.is_alive(id); }, [&](TreeID id) { return tree.nodes.count(id) != 0; }));
    if (tree.is_ancestor_of(target, parent.to_optional())) return tree_err(KelmTreeError::cyclic_move_error());
    bool same_parent = tree.parents.at(target) == parent.to_optional();
    auto& siblings = tree.children[parent.to_optional()];
    WF_TRY_VOID(check_index(index, siblings.size() - (same_parent ? 1 : 0)));
    // unlink finds the old list through parents, so the link is rewritten last. siblings may be
    // the very list that shrinks here, which is why index fits it only once the target is out and
    // begin() is taken afterwards.
    tree.unlink(target);
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), target);
    tree.parents[target] = parent.to_optional();
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return move_to(&t, target, parent, index); });
  WF_TRY_VOID(need_txn(txn));
  std::size_t old_index = 0;
  PositionPlan plan;
  {
    std::lock_guard lock(attached_->doc->state_lock());
    auto& tree = std::get<TreeState>(attached_->doc->state_locked(attached_->idx));
    if (tree.is_node_deleted(target) != std::optional<bool>(false)) {
      return tree_err(KelmTreeError::tree_node_deleted_or_not_exist(target));
    }
    WF_TRY_VOID(check_parent(
        parent, [&](TreeID id) { return tree.is_node_deleted(id) == std::optional<bool>(false); },
        [&](TreeID id) { return tree.contains(id); }));
    if (tree.is_ancestor_of(target, parent)) return tree_err(KelmTreeError::cyclic_move_error());
    bool same_parent = *tree.parent_of(target) == parent;
    WF_TRY_VOID(check_index(index, tree.children(parent).size() - (same_parent ? 1 : 0)));
    old_index = *tree.index_of(target);
    // A move to the present place succeeds without an op, so it uses no counter and adds nothing
    // to the history.
    if (same_parent && old_index == index) return {};
    // The target still sits among the siblings: past its old place, the gap is one further on.
    std::size_t gap = same_parent && old_index < index ? index + 1 : index;
    // In A, B, C, D, moving A to index 2 asks for gap 3, between C and D, and ends as B, C, A, D.
    // Moving D to index 1 keeps gap 1, between A and B.
    plan = tree.generate_position_at(target, parent, gap, DisabledPositionPolicy::GenerateWithoutJitter);
  }
  if (plan.kind == PositionPlan::Kind::Single) {
    return tree_op_move_with_position(*txn, target, parent, index, *plan.single, old_index);
  }
  WF_TRY_VOID(tree_op_move_with_position(*txn, target, parent, index, plan.respace[0].second, old_index));
  for (std::size_t k = 1; k < plan.respace.size(); ++k) {
    const auto& [id, position] = plan.respace[k];
    // The target's move was recorded above with its new position; a second one from a later entry
    // would replace that position.
    if (id == target) continue;
    WF_TRY_VOID(tree_op_move_with_position(*txn, id, parent, index + k, position, index + k));
  }
  return {};
}

base::Result<void, KelmError> TreeHandler::delete_node(Transaction* txn, TreeID target) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    DetachedTreeContent& tree = *content_;
    if (!tree.is_alive(target)) return tree_err(KelmTreeError::tree_node_deleted_or_not_exist(target));
    // Only the target's own link changes. With B under A, deleting A leaves B linked to A, and
    // is_alive on B then walks to A and on to kDeletedRootId, giving false.
    tree.unlink(target);
    tree.parents[target] = kDeletedRootId;
    tree.children[kDeletedRootId].push_back(target);
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return delete_node(&t, target); });
  WF_TRY_VOID(need_txn(txn));
  TreeParentId old_parent = TreeParentId::root();
  std::size_t old_index = 0;
  {
    // Parent and index are read while the node is still in place, because the hint has to tell
    // where it was removed from.
    std::lock_guard lock(attached_->doc->state_lock());
    const auto& tree = std::get<TreeState>(attached_->doc->read_state_locked(attached_->idx));
    if (tree.is_node_deleted(target) != std::optional<bool>(false)) {
      return tree_err(KelmTreeError::tree_node_deleted_or_not_exist(target));
    }
    old_parent = *tree.parent_of(target);
    old_index = *tree.index_of(target);
  }
  TreeOp op = make_tree_op(TreeOpKind::Delete, target, TreeParentId::deleted(), nullptr);
  return txn->apply_local_op(attached_->idx, std::move(op), TreeDiffItem::remove(target, old_parent, old_index));
}

// Copies the live nodes in two passes: list them, parents ahead of children and lower siblings
// ahead of higher, then create each. When sibling 2 is made, its parent and siblings 0 and 1 are
// therefore already there.
base::Result<void, KelmError> TreeHandler::transfer_into(Transaction& txn, const TreeHandler& target) const {
  // (source node, its parent in the source, its index); the order is the creation order.
  struct Planned {
    TreeID node;
    std::optional<TreeID> parent;
    std::size_t index;
  };
  // Filled under the source's lock and used after its release, since creating nodes in target
  // takes the state lock again.
  std::vector<Planned> order;
  std::unordered_map<TreeID, MapHandler, TreeIdHash> metas;
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    const DetachedTreeContent& tree = *content_;
    std::deque<Planned> queue;
    const auto& top = tree.children_of(std::nullopt);
    for (std::size_t i = 0; i < top.size(); ++i) queue.push_back(Planned{top[i], std::nullopt, i});
    while (!queue.empty()) {
      Planned p = queue.front();
      queue.pop_front();
      auto meta = tree.nodes.find(p.node);
      if (meta == tree.nodes.end()) panic(kUnwrapNone);
      metas.emplace(p.node, meta->second);
      order.push_back(p);
      const auto& kids = tree.children_of(p.node);
      for (std::size_t i = 0; i < kids.size(); ++i) queue.push_back(Planned{kids[i], p.node, i});
    }
  } else {
    std::lock_guard lock(attached_->doc->state_lock());
    const auto& tree = std::get<TreeState>(attached_->doc->read_state_locked(attached_->idx));
    std::vector<Planned> stack;
    auto push_children = [&](const TreeParentId& parent) {
      const auto& set = tree.children(parent);
      std::optional<TreeID> parent_id = parent.to_optional();
      // Pushed from last to first so that the stack pops index 0 first. Tops A and B with C under
      // A come out as A, C, B here, where the queue above gives A, B, C.
      for (std::size_t i = set.size(); i-- > 0;) stack.push_back(Planned{set[i].id, parent_id, i});
    };
    push_children(TreeParentId::root());
    while (!stack.empty()) {
      Planned p = stack.back();
      stack.pop_back();
      order.push_back(p);
      push_children(TreeParentId::node(p.node));
    }
  }
  // Maps source ids to those made in target, which differ because each comes from the
  // transaction's counter. The lookup with at finds its entry, as the parent was created in an
  // earlier round.
  std::unordered_map<TreeID, TreeID, TreeIdHash> new_ids;
  for (const Planned& p : order) {
    TreeParentId parent = p.parent ? TreeParentId::node(new_ids.at(*p.parent)) : TreeParentId::root();
    WF_TRY(TreeID made, target.tree_create_with_txn(txn, parent, p.index, DisabledPositionPolicy::GenerateWithoutJitter));
    new_ids.emplace(p.node, made);
    MapHandler source_meta = attached_ ? MapHandler() : metas.at(p.node);
    if (attached_) {
      // Fetched here and not during the walk, which holds the state lock that get_meta takes too.
      WF_TRY(source_meta, get_meta(p.node));
    }
    WF_TRY(MapHandler new_meta, target.get_meta(made));
    WF_TRY_VOID(source_meta.transfer_into(txn, new_meta));
  }
  return {};
}

}  // namespace kelm
