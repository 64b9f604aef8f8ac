// TreeHandler: reads and edits one movable-tree container, or a detached tree built before it
// is inserted into a document.
//
//   kelm::TreeHandler outline(ref);                                   // attached
//   WF_TRY(kelm::TreeID act, outline.create(&txn, kelm::TreeParentId::root(), 0));
//   WF_TRY(kelm::TreeID scene, outline.create(&txn, kelm::TreeParentId::node(act), 0));
//   WF_TRY_VOID(outline.move_to(&txn, act, kelm::TreeParentId::node(scene), 0));  // CyclicMoveError
//   WF_TRY(kelm::MapHandler meta, outline.get_meta(scene));
//
// Attached edits become tree ops of the transaction, each applied to the tree state at once
// with the user-facing tree item as its event hint. A detached tree gives its nodes local ids
// (peer 2^64 - 1); inserting it copies every node into the new tree under fresh ids.
#pragma once

#include <cstdint>
#include <optional>

#include "kelm/container/tree/tree_state.hpp"
#include "kelm/handler/handler_base.hpp"
#include "kelm/handler/map_handler.hpp"

namespace kelm {

struct DetachedTreeContent;

class TreeHandler : public HandlerBase<DetachedTreeContent> {
 public:
  TreeHandler();
  explicit TreeHandler(AttachedRef ref);

  // ---- what the handler layer builds on ----
  // A new node under parent at index, its position chosen by the tree state; re-spaced
  // siblings are moved in the same transaction. MisuseDetachedContainer when detached.
  base::Result<TreeID, KelmError> tree_create_with_txn(Transaction& txn, TreeParentId parent, std::size_t index,
                                                       DisabledPositionPolicy policy) const;
  base::Result<TreeID, KelmError> tree_op_create_with_position(Transaction& txn, TreeID target, TreeParentId parent,
                                                               std::size_t index, FractionalIndex position) const;
  base::Result<void, KelmError> tree_op_move_with_position(Transaction& txn, TreeID target, TreeParentId parent,
                                                           std::size_t index, FractionalIndex position,
                                                           std::size_t old_index) const;
  base::Result<MapHandler, KelmError> get_meta(TreeID target) const;
  // None when the tree does not know the node.
  std::optional<TreeParentId> node_parent(TreeID target) const;
  bool lacks_node(TreeID target) const;
  KelmValue get_value() const;
  KelmValue get_deep_value() const;

  // ---- edits (detached ones ignore the transaction) ----
  base::Result<TreeID, KelmError> create(Transaction* txn, TreeParentId parent, std::size_t index);
  // Moves target to index among parent's children (counted without target itself).
  base::Result<void, KelmError> move_to(Transaction* txn, TreeID target, TreeParentId parent, std::size_t index);
  base::Result<void, KelmError> delete_node(Transaction* txn, TreeID target);
  // Live children of parent in order (empty for an unknown parent).
  std::vector<TreeID> children(TreeParentId parent) const;

  // Copies this tree's nodes and their metadata into the tree target of txn's document:
  // breadth-first from a detached source, depth-first pre-order from an attached one.
  base::Result<void, KelmError> transfer_into(Transaction& txn, const TreeHandler& target) const;

 private:
  KelmValue read(bool deep) const;
};

}  // namespace kelm

namespace kelm {

// The tree handler inserted as a child container: a new attached tree for new_id (which must
// name a tree) in parent's document, with source's content copied in through txn.
base::Result<TreeHandler, KelmError> attach_tree_content(const TreeHandler& source, Transaction& txn,
                                                         const AttachedRef& parent, const ContainerID& new_id);

}  // namespace kelm
