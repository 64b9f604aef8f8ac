/*
 * Pins the exact text of the debug forms, so a changed space, field order or name fails here. The
 * first test covers parents and a sibling key, the second covers diff items alone and inside a
 * TreeDiff, and the third covers the line layout of tree_delta_debug_string.
 */
#include "kelm/container/tree/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(TreeDebugForms, ParentsAndPositions) {
  EXPECT_EQ(debug_form(TreeParentId::node(TreeID{1, 2})).plain(), "Node(TreeID { peer: 1, counter: 2 })");
  EXPECT_EQ(debug_form(TreeParentId::root()).plain(), "Root");
  EXPECT_EQ(debug_form(TreeParentId::deleted()).plain(), "Deleted");
  EXPECT_EQ(debug_form(TreeParentId::unexist()).plain(), "Unexist");
  // IdLp is given as peer 1, lamport 3, but prints with the lamport first, as L3@1. The key bytes
  // print in decimal, so 0x7F and 0x80 appear as 127 and 128.
  NodePosition pos{FractionalIndex::from_bytes({0x7F, 0x80}), IdLp{1, 3}};
  EXPECT_EQ(debug_form(pos).plain(), "NodePosition { position: FractionalIndex([127, 128]), idlp: L3@1 }");
}

TEST(TreeDebugForms, Diffs) {
  const FractionalIndex pos = FractionalIndex::from_bytes({0x80});
  const TreeParentId under = TreeParentId::node(TreeID{1, 2});
  const char* target = "TreeID { peer: 3, counter: 4 }";
  struct Case {
    TreeDiffItem item;
    std::string action;
  };
  // Only the action text differs between cases; the loop below adds the shared target around it.
  // The order matters, because the last check reuses the third case by its index.
  const Case cases[] = {
      {TreeDiffItem::create(TreeID{3, 4}, under, 1, pos),
       "Create { parent: Node(TreeID { peer: 1, counter: 2 }), index: 1, position: FractionalIndex([128]) }"},
      {TreeDiffItem::move(TreeID{3, 4}, TreeParentId::root(), 0, pos, under, 2),
       "Move { parent: Root, index: 0, position: FractionalIndex([128]), old_parent: Node(TreeID { peer: 1, counter: 2 "
       "}), old_index: 2 }"},
      {TreeDiffItem::remove(TreeID{3, 4}, TreeParentId::root(), 5), "Delete { old_parent: Root, old_index: 5 }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debug_form(c.item).plain(), std::string("TreeDiffItem { target: ") + target + ", action: " + c.action + " }");
  }
  EXPECT_EQ(debug_form(TreeDiff{}).plain(), "TreeDiff { diff: [] }");
  EXPECT_EQ(debug_form(TreeDiff{cases[2].item}).plain(),
            std::string("TreeDiff { diff: [TreeDiffItem { target: ") + target + ", action: " + cases[2].action + " }] }");
}

TEST(TreeDebugForms, DeltaWrittenByHand) {
  // The line break after the opening bracket is written even when there are no items.
  EXPECT_EQ(tree_delta_debug_string({}), "TreeDelta{ diff: [\n]}");
  // The second item has no position and must print None. IdFull takes peer, lamport and counter in
  // that order.
  const TreeDelta delta{
      TreeDeltaItem{TreeID{3, 4}, tree_delta::Create{TreeParentId::root(), FractionalIndex::from_bytes({0x80})},
                    IdFull{1, 2, 3}},
      TreeDeltaItem{TreeID{3, 4}, tree_delta::Delete{TreeParentId::deleted(), std::nullopt}, IdFull{1, 5, 6}},
  };
  EXPECT_EQ(tree_delta_debug_string(delta),
            "TreeDelta{ diff: [\n"
            "\tTreeDeltaItem { target: TreeID { peer: 3, counter: 4 }, action: Create { parent: Root, position: "
            "FractionalIndex([128]) }, last_effective_move_op_id: IdFull { peer: 1, lamport: 2, counter: 3 } }, \n"
            "\tTreeDeltaItem { target: TreeID { peer: 3, counter: 4 }, action: Delete { parent: Deleted, position: None "
            "}, last_effective_move_op_id: IdFull { peer: 1, lamport: 5, counter: 6 } }, \n"
            "]}");
}

}  // namespace
}  // namespace kelm
