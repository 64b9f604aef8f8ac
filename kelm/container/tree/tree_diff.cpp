#include "kelm/container/tree/tree_diff.hpp"

#include <deque>
#include <unordered_set>

#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

using namespace tree_delta;

bool checked(DiffApplyMode mode) {
  return mode == DiffApplyMode::Import || mode == DiffApplyMode::ImportGreaterUpdates;
}

std::size_t index_or_stop(const TreeState& state, TreeID target) {
  auto index = state.index_of(target);
  if (!index) panic(kUnwrapNone);
  return *index;
}

bool is_deleted(const TreeState& state, TreeID target) {
  auto deleted = state.is_node_deleted(target);
  if (!deleted) panic(kUnwrapNone);
  return *deleted;
}

// Under a Node that is deleted (Root and Deleted themselves are not such parents).
bool under_deleted_node(const TreeState& state, const TreeParentId& parent) {
  return parent.is_node() && state.is_node_deleted(parent.id()) == std::optional<bool>(true);
}

void must_move(TreeState& state, TreeID target, const TreeParentId& parent, IdFull id,
               std::optional<FractionalIndex> position) {
  if (!state.move_node(target, parent, id, std::move(position), false)) {
    panic("moving a node back without checks cannot fail");
  }
}

// A node coming back from deletion brings its subtree back with it.
void emit_subtree(const TreeState& state, TreeID top, TreeDiff& out) {
  std::vector<TreeID> stack{top};
  while (!stack.empty()) {
    TreeID node = stack.back();
    stack.pop_back();
    const auto& children = state.children(TreeParentId::node(node));
    for (std::size_t i = 0; i < children.size(); ++i) {
      out.push_back(TreeDiffItem::create(children[i].id, TreeParentId::node(node), i, children[i].key.position));
      stack.push_back(children[i].id);
    }
  }
}

void convert_checkout(TreeState& state, const TreeDeltaItem& item, const TreeParentId& parent,
                      const FractionalIndex& position, bool is_create, TreeDiff& out) {
  std::optional<TreeParentId> old_parent;
  std::size_t old_index = 0;
  bool was_deleted = false;
  if (!is_create) {
    old_parent = state.parent_of(item.target);
    was_deleted = state.is_node_deleted(item.target).value_or(false);
    if (!was_deleted) old_index = state.index_of(item.target).value_or(0);
  }
  must_move(state, item.target, parent, item.last_effective_move_op_id, position);
  if (under_deleted_node(state, parent)) return;
  std::size_t index = index_or_stop(state, item.target);
  if (is_create || was_deleted || !old_parent) {
    out.push_back(TreeDiffItem::create(item.target, parent, index, position));
  } else {
    out.push_back(TreeDiffItem::move(item.target, parent, index, position, *old_parent, old_index));
  }
}

void convert_import(TreeState& state, const TreeDeltaItem& item, const TreeParentId& parent,
                    const FractionalIndex& position, DiffApplyMode mode, TreeDiff& out) {
  const TreeNodeEntry* before = state.entry(item.target);
  bool existed = before != nullptr;
  TreeParentId old_parent = existed ? before->parent : TreeParentId::root();
  bool same_position = existed && before->position && *before->position == position;
  bool was_deleted = existed && is_deleted(state, item.target);
  std::size_t old_index = existed && !was_deleted ? index_or_stop(state, item.target) : 0;
  auto moved = state.move_node(item.target, parent, item.last_effective_move_op_id, position, checked(mode));
  if (!moved) {
    if (checked(mode)) return;  // a concurrent move that would form a cycle loses
    panic(kUnreachable);
  }
  bool now_deleted = is_deleted(state, item.target);
  if (existed && !was_deleted) {
    if (now_deleted) {
      out.push_back(TreeDiffItem::remove(item.target, old_parent, old_index));
      return;
    }
    std::size_t index = index_or_stop(state, item.target);
    if (!(old_parent == parent) || index != old_index || !same_position) {
      out.push_back(TreeDiffItem::move(item.target, parent, index, position, old_parent, old_index));
    }
    return;
  }
  if (now_deleted) return;
  out.push_back(TreeDiffItem::create(item.target, parent, index_or_stop(state, item.target), position));
  if (existed) emit_subtree(state, item.target, out);
}

}  // namespace

TreeDiffItem TreeDiffItem::create(TreeID t, TreeParentId p, std::size_t i, FractionalIndex pos) {
  TreeDiffItem d;
  d.target = t;
  d.kind = Kind::Create;
  d.parent = p;
  d.index = i;
  d.position = std::move(pos);
  return d;
}

TreeDiffItem TreeDiffItem::move(TreeID t, TreeParentId p, std::size_t i, FractionalIndex pos, TreeParentId op,
                                std::size_t oi) {
  TreeDiffItem d = create(t, p, i, std::move(pos));
  d.kind = Kind::Move;
  d.old_parent = op;
  d.old_index = oi;
  return d;
}

TreeDiffItem TreeDiffItem::remove(TreeID t, TreeParentId op, std::size_t oi) {
  TreeDiffItem d;
  d.target = t;
  d.kind = Kind::Delete;
  d.old_parent = op;
  d.old_index = oi;
  return d;
}

base::Result<void, KelmError> tree_apply_diff(TreeState& state, const TreeDelta& diff, DiffApplyMode mode) {
  for (const TreeDeltaItem& item : diff) {
    IdFull id = item.last_effective_move_op_id;
    if (const auto* c = std::get_if<Create>(&item.action)) {
      auto r = state.move_node(item.target, c->parent, id, c->position, checked(mode));
      if (!r && !checked(mode)) return r;
    } else if (const auto* m = std::get_if<Move>(&item.action)) {
      auto r = state.move_node(item.target, m->parent, id, m->position, checked(mode));
      if (!r && !checked(mode)) return r;
    } else if (const auto* d = std::get_if<Delete>(&item.action)) {
      WF_TRY_VOID(state.move_node(item.target, d->parent, id, d->position, false));
    } else if (const auto* md = std::get_if<MoveInDelete>(&item.action)) {
      WF_TRY_VOID(state.move_node(item.target, md->parent, id, md->position, false));
    } else {
      state.remove_node(item.target);
    }
  }
  return {};
}

TreeDiff tree_apply_diff_and_convert(TreeState& state, const TreeDelta& diff, DiffApplyMode mode) {
  TreeDiff out;
  for (const TreeDeltaItem& item : diff) {
    IdFull id = item.last_effective_move_op_id;
    if (std::holds_alternative<UnCreate>(item.action)) {
      if (state.is_node_deleted(item.target) == std::optional<bool>(false)) {
        out.push_back(TreeDiffItem::remove(item.target, *state.parent_of(item.target),
                                           index_or_stop(state, item.target)));
      }
      state.remove_node(item.target);
    } else if (const auto* d = std::get_if<Delete>(&item.action)) {
      if (state.is_node_deleted(item.target) == std::optional<bool>(false)) {
        out.push_back(TreeDiffItem::remove(item.target, *state.parent_of(item.target),
                                           index_or_stop(state, item.target)));
      }
      must_move(state, item.target, d->parent, id, d->position);
    } else if (const auto* md = std::get_if<MoveInDelete>(&item.action)) {
      must_move(state, item.target, md->parent, id, md->position);
    } else {
      const auto* c = std::get_if<Create>(&item.action);
      const auto* m = std::get_if<Move>(&item.action);
      const TreeParentId& parent = c ? c->parent : m->parent;
      const FractionalIndex& position = c ? c->position : m->position;
      if (mode == DiffApplyMode::Checkout) {
        convert_checkout(state, item, parent, position, c != nullptr, out);
      } else {
        convert_import(state, item, parent, position, mode, out);
      }
    }
  }
  return out;
}

base::Result<std::vector<ContainerID>, KelmError> tree_apply_local_op(TreeState& state, const TreeOpData& op,
                                                                       IdFull op_id) {
  if (op.kind == TreeOpKind::Delete) {
    WF_TRY_VOID(state.move_node(op.target, TreeParentId::deleted(), op_id, std::nullopt, true));
    return std::vector<ContainerID>{ContainerID::normal(op.target.peer, op.target.counter, ContainerType::map())};
  }
  TreeParentId parent = TreeParentId::from_optional(op.parent);
  WF_TRY_VOID(state.move_node(op.target, parent, op_id, FractionalIndex::from_bytes(op.position), true));
  return std::vector<ContainerID>{};
}

TreeDiff tree_to_diff(const TreeState& state) {
  TreeDiff out;
  std::deque<std::pair<TreeParentId, const SiblingEntry*>> queue;
  for (const SiblingEntry& e : state.children(TreeParentId::root())) queue.emplace_back(TreeParentId::root(), &e);
  std::optional<TreeParentId> previous;
  std::size_t index = 0;
  while (!queue.empty()) {
    auto [parent, entry] = queue.front();
    queue.pop_front();
    if (!previous || !(*previous == parent)) index = 0;
    previous = parent;
    out.push_back(TreeDiffItem::create(entry->id, parent, index++, entry->key.position));
    for (const SiblingEntry& c : state.children(TreeParentId::node(entry->id))) {
      queue.emplace_back(TreeParentId::node(entry->id), &c);
    }
  }
  return out;
}

TreeRollback tree_save_touched_nodes(const TreeState& state, const TreeDelta& diff) {
  TreeRollback record;
  std::unordered_set<TreeID, TreeIdHash> seen;
  for (const TreeDeltaItem& item : diff) {
    if (!seen.insert(item.target).second) continue;
    const TreeNodeEntry* e = state.entry(item.target);
    record.push_back(TreeTouchedNode{item.target, e ? std::optional(*e) : std::nullopt});
  }
  return record;
}

void tree_restore_touched_nodes(TreeState& state, TreeRollback record) {
  for (auto it = record.rbegin(); it != record.rend(); ++it) {
    if (!it->previous) {
      state.remove_node(it->target);
      continue;
    }
    must_move(state, it->target, it->previous->parent, it->previous->last_move_id, it->previous->position);
  }
}

}  // namespace kelm
