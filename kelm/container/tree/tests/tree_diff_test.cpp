/*
 * Checks how a tree delta changes a TreeState and which events come out of it. Most tests start
 * from the three nodes of small_tree, apply a delta or a local operation, and compare the result
 * as compact text from describe or by querying the state. The tests cover import against checkout,
 * reporting a whole tree, rollback and the checks on local operations. Nodes and operations belong
 * to peer 1, so the helpers need only a counter or a lamport.
 */
#include "kelm/container/tree/tree_diff.hpp"

#include <gtest/gtest.h>

namespace kelm::tree_diff_test {
namespace {

TreeID node(Counter c) { return TreeID{1, c}; }
IdFull op(Lamport lamport) { return IdFull{1, lamport, static_cast<Counter>(lamport)}; }
FractionalIndex key(std::uint8_t b) { return FractionalIndex::from_bytes({b}); }
TreeParentId under(Counter c) { return TreeParentId::node(node(c)); }

TreeDeltaItem create(Counter target, TreeParentId parent, std::uint8_t pos, Lamport l) {
  return TreeDeltaItem{node(target), tree_delta::Create{parent, key(pos)}, op(l)};
}
TreeDeltaItem move(Counter target, TreeParentId parent, std::uint8_t pos, Lamport l) {
  return TreeDeltaItem{node(target), tree_delta::Move{parent, key(pos)}, op(l)};
}
TreeDeltaItem remove(Counter target, TreeParentId parent, Lamport l) {
  return TreeDeltaItem{node(target), tree_delta::Delete{parent, std::nullopt}, op(l)};
}

// Root: a(1) [c(3)], b(2).
TreeState small_tree() {
  TreeState t(1);
  // Keys 0x80 and 0x81 put a before b. The lamports stop at 3, so the tests use 10 and above for
  // later operations.
  TreeDelta d{create(1, TreeParentId::root(), 0x80, 1), create(2, TreeParentId::root(), 0x81, 2),
              create(3, under(1), 0x80, 3)};
  EXPECT_TRUE(tree_apply_diff(t, d, DiffApplyMode::Import).ok());
  return t;
}

// Writes each event as a letter, the target's counter, then "@parent:index" for the new place and
// "<parent:index" for the old one. "M2@1:0<R:1" says that node 2 moved to index 0 under node 1
// from index 1 under the root.
std::string describe(const TreeDiff& diff) {
  std::string out;
  auto parent = [](const TreeParentId& p) {
    // A parent that is neither a node nor the root prints as D, the letter that also marks a
    // Delete event.
    return p.is_node() ? std::to_string(p.id().counter) : p.kind() == TreeParentId::Kind::Root ? "R" : "D";
  };
  for (const TreeDiffItem& i : diff) {
    if (!out.empty()) out += " ";
    std::string t = std::to_string(i.target.counter);
    switch (i.kind) {
      case TreeDiffItem::Kind::Create: out += "C" + t + "@" + parent(i.parent) + ":" + std::to_string(i.index); break;
      case TreeDiffItem::Kind::Move:
        out += "M" + t + "@" + parent(i.parent) + ":" + std::to_string(i.index) + "<" + parent(i.old_parent) + ":" +
               std::to_string(i.old_index);
        break;
      case TreeDiffItem::Kind::Delete: out += "D" + t + "<" + parent(i.old_parent) + ":" + std::to_string(i.old_index); break;
    }
  }
  return out;
}

TEST(TreeDiff, EventsByModeAndAction) {
  struct Case {
    const char* name;
    TreeDelta delta;
    DiffApplyMode mode;
    const char* events;
  };
  // The mode decides two pairs of cases. When node 1 comes back from deletion, an import also
  // reports its child 3, while a checkout reports node 1 alone. A move to the same parent and key
  // yields no event on import but "M2@R:1<R:1" on checkout. Changing just the key from 0x81 to
  // 0x90 is reported on import even though the index stays 1.
  const Case cases[] = {
      {"import of a cycle is dropped", {move(1, under(3), 0x80, 10)}, DiffApplyMode::Import, ""},
      {"delete of an alive node", {remove(1, TreeParentId::deleted(), 10)}, DiffApplyMode::Import, "D1<R:0"},
      {"delete then move inside deletion",
       {remove(1, TreeParentId::deleted(), 10),
        TreeDeltaItem{node(3), tree_delta::MoveInDelete{TreeParentId::deleted(), std::nullopt}, op(11)}},
       DiffApplyMode::Import, "D1<R:0"},
      {"coming back brings the subtree", {remove(1, TreeParentId::deleted(), 10), move(1, under(2), 0x80, 11)},
       DiffApplyMode::Import, "D1<R:0 C1@2:0 C3@1:0"},
      {"checkout brings back only the node", {remove(1, TreeParentId::deleted(), 10), move(1, under(2), 0x80, 11)},
       DiffApplyMode::Checkout, "D1<R:0 C1@2:0"},
      {"position-only move", {move(2, TreeParentId::root(), 0x90, 10)}, DiffApplyMode::Import, "M2@R:1<R:1"},
      {"unchanged move in import", {move(2, TreeParentId::root(), 0x81, 10)}, DiffApplyMode::Import, ""},
      {"unchanged move in checkout", {move(2, TreeParentId::root(), 0x81, 10)}, DiffApplyMode::Checkout,
       "M2@R:1<R:1"},
      {"move under a sibling", {move(2, under(1), 0x70, 10)}, DiffApplyMode::Import, "M2@1:0<R:1"},
      {"uncreate of an alive node", {TreeDeltaItem{node(3), tree_delta::UnCreate{}, op(3)}}, DiffApplyMode::Checkout,
       "D3<1:0"},
      {"create under a deleted node",
       {remove(1, TreeParentId::deleted(), 10), create(9, under(1), 0x80, 11)}, DiffApplyMode::Import, "D1<R:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Applying a delta changes the tree, so each case gets a fresh one.
    TreeState t = small_tree();
    EXPECT_EQ(describe(tree_apply_diff_and_convert(t, c.delta, c.mode)), c.events);
  }
  TreeState t = small_tree();
  tree_apply_diff_and_convert(t, {move(1, under(3), 0x80, 10)}, DiffApplyMode::Import);
  // An empty event list alone would not show that the cyclic move left the tree as it was, so the
  // parent is checked too.
  EXPECT_EQ(t.parent_of(node(1)), TreeParentId::root());
}

TEST(TreeDiff, UncreateUnderDeletedLeavesNoSibling) {
  TreeState t = small_tree();
  ASSERT_TRUE(tree_apply_diff(t, {remove(2, TreeParentId::deleted(), 10)}, DiffApplyMode::Import).ok());
  EXPECT_EQ(t.children(TreeParentId::deleted()).size(), 1u);
  // Node 2 was already deleted, so nothing visible changes and no event is due. Its entry must
  // still leave both the node table and the children of the deleted parent, as the next checks
  // show.
  EXPECT_EQ(describe(tree_apply_diff_and_convert(t, {TreeDeltaItem{node(2), tree_delta::UnCreate{}, op(2)}},
                                                 DiffApplyMode::Checkout)),
            "");
  EXPECT_TRUE(t.children(TreeParentId::deleted()).empty());
  EXPECT_FALSE(t.contains(node(2)));
}

TEST(TreeDiff, WholeTreeIsReportedBreadthFirst) {
  // Both children of the root come before node 3, so each Create names a parent that is the root
  // or was reported earlier.
  EXPECT_EQ(describe(tree_to_diff(small_tree())), "C1@R:0 C2@R:1 C3@1:0");
  EXPECT_TRUE(tree_to_diff(TreeState(1)).empty());
}

TEST(TreeDiff, RollbackRestoresTheEntryBeforeTheFirstMove) {
  TreeState t = small_tree();
  TreeDelta d{move(3, TreeParentId::root(), 0x90, 10), move(3, under(2), 0x80, 11), create(8, under(2), 0x81, 12)};
  TreeRollback saved = tree_save_touched_nodes(t, d);
  // The delta has three items but touches two nodes, 3 and 8, and each is saved once.
  ASSERT_EQ(saved.size(), 2u);
  ASSERT_TRUE(tree_apply_diff(t, d, DiffApplyMode::Import).ok());
  tree_restore_touched_nodes(t, std::move(saved));
  EXPECT_EQ(t.parent_of(node(3)), under(1));
  // Node 3 is moved twice, so the saved entry must be the one from before the first move: under
  // node 1, last moved by its creation at lamport 3.
  EXPECT_EQ(t.entry(node(3))->last_move_id, op(3));
  // Node 8 did not exist when the entries were saved, so restoring has to remove it.
  EXPECT_FALSE(t.contains(node(8)));
  EXPECT_EQ(t.get_value(), small_tree().get_value());
}

TEST(TreeDiff, LocalOpsCheckAndReportTheMetadataMap) {
  TreeState t = small_tree();
  // Node 3 is a child of node 1, so moving 1 under it would close a cycle.
  auto cyclic = tree_apply_local_op(t, TreeOpData{TreeOpKind::Move, node(1), node(3), {0x80}}, op(10));
  ASSERT_FALSE(cyclic.ok());
  EXPECT_EQ(cyclic.error().debug_string().find("CyclicMoveError") != std::string::npos, true);
  // The parent, node 42, is not in the tree.
  auto missing = tree_apply_local_op(t, TreeOpData{TreeOpKind::Create, node(5), node(42), {0x80}}, op(10));
  ASSERT_FALSE(missing.ok());
  auto deleted = tree_apply_local_op(t, TreeOpData{TreeOpKind::Delete, node(1), std::nullopt, {}}, op(11));
  ASSERT_TRUE(deleted.ok());
  // Deleting node 1 reports the map whose id has the node's own peer and counter. Its child 3 is
  // not listed, although the next check shows that it counts as deleted through its parent.
  EXPECT_EQ(*deleted, std::vector<ContainerID>{ContainerID::normal(1, 1, ContainerType::map())});
  EXPECT_EQ(t.is_node_deleted(node(3)), std::optional<bool>(true));
  // A move that names kDeletedRootId as its parent ends under the deleted parent, as a deletion
  // does.
  auto to_deleted_root = tree_apply_local_op(t, TreeOpData{TreeOpKind::Move, node(2), kDeletedRootId, {0x80}}, op(12));
  ASSERT_TRUE(to_deleted_root.ok());
  EXPECT_EQ(t.parent_of(node(2)), TreeParentId::deleted());
}

}  // namespace
}  // namespace kelm::tree_diff_test
