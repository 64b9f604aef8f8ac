// How a tree state changes under a diff of imported or checked-out history, under a local tree
// op, and under the rollback of an aborted application; and the user-facing tree events.
//
//   kelm::TreeDiff events = kelm::tree_apply_diff_and_convert(tree, delta, kelm::DiffApplyMode::Import);
//   auto saved = kelm::tree_save_touched_nodes(tree, delta);   // before an application …
//   kelm::tree_restore_touched_nodes(tree, std::move(saved));  // … that must be undone
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/change/op.hpp"
#include "kelm/container/map/map_state.hpp"
#include "kelm/container/tree/tree_state.hpp"

namespace kelm {

namespace tree_delta {
struct Create {
  TreeParentId parent;
  FractionalIndex position;
};
struct UnCreate {};
struct Move {
  TreeParentId parent;
  FractionalIndex position;
};
struct Delete {
  TreeParentId parent;
  std::optional<FractionalIndex> position;
};
struct MoveInDelete {
  TreeParentId parent;
  std::optional<FractionalIndex> position;
};
}  // namespace tree_delta
using TreeDeltaAction =
    std::variant<tree_delta::Create, tree_delta::UnCreate, tree_delta::Move, tree_delta::Delete, tree_delta::MoveInDelete>;

struct TreeDeltaItem {
  TreeID target;
  TreeDeltaAction action;
  IdFull last_effective_move_op_id;
};
using TreeDelta = std::vector<TreeDeltaItem>;

struct TreeDiffItem {
  enum class Kind : std::uint8_t { Create, Move, Delete };
  TreeID target;
  Kind kind = Kind::Create;
  TreeParentId parent = TreeParentId::root();  // Create, Move
  std::size_t index = 0;                       // Create, Move
  std::optional<FractionalIndex> position;     // Create, Move
  TreeParentId old_parent = TreeParentId::root();  // Move, Delete
  std::size_t old_index = 0;                       // Move, Delete

  static TreeDiffItem create(TreeID t, TreeParentId p, std::size_t i, FractionalIndex pos);
  static TreeDiffItem move(TreeID t, TreeParentId p, std::size_t i, FractionalIndex pos, TreeParentId op,
                           std::size_t oi);
  static TreeDiffItem remove(TreeID t, TreeParentId op, std::size_t oi);
};
using TreeDiff = std::vector<TreeDiffItem>;

struct TreeTouchedNode {
  TreeID target;
  std::optional<TreeNodeEntry> previous;
};
using TreeRollback = std::vector<TreeTouchedNode>;

base::Result<void, KelmError> tree_apply_diff(TreeState& state, const TreeDelta& diff, DiffApplyMode mode);
TreeDiff tree_apply_diff_and_convert(TreeState& state, const TreeDelta& diff, DiffApplyMode mode);
// A local Create, Move or Delete with the op's id; a Delete reports the node's metadata map.
base::Result<std::vector<ContainerID>, KelmError> tree_apply_local_op(TreeState& state, const TreeOpData& op,
                                                                       IdFull op_id);
TreeDiff tree_to_diff(const TreeState& state);
TreeRollback tree_save_touched_nodes(const TreeState& state, const TreeDelta& diff);
void tree_restore_touched_nodes(TreeState& state, TreeRollback record);

}  // namespace kelm
