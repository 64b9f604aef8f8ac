// What a change inserted while a rollback scope is open leaves for the scope's checks.
#include <gtest/gtest.h>

#include <memory>

#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::scope_records_test {
namespace {

const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::movable_list(), 0);
const ContainerIdx kTree = ContainerIdx::from_parts(ContainerType::tree(), 1);

using test::change_of;

std::vector<std::pair<ContainerIdx, OpContent>> list_and_tree_ops(PeerID peer, Counter first) {
  const IdLp element{peer, 0};
  return {
      {kList, ListInsert{make_list_insert_slice({KelmValue(std::int64_t(1))}), 0}},
      {kList, ListMove{0, element, 1}},
      {kList, ListSet{std::make_shared<const SetListOp>(SetListOp{element, KelmValue(std::int64_t(2))})}},
      {kTree, TreeOp{std::make_shared<const TreeOpData>(
                  TreeOpData{TreeOpKind::Create, TreeID{peer, first + 3}, TreeID{9, 9}, Bytes{0x80}})}},
  };
}

// A local change's moves and sets are recorded like an imported one's (the scope's checks see
// every element an op names); its tree ops are not, as only a peer's tree ops need checking.
TEST(ScopeRecords, ALocalChangeLeavesItsMovedElementRecordsAndNoTreeRecord) {
  OpLog log;
  log.begin_scope();
  ASSERT_NE(log.scope_references(), nullptr);
  log.insert_local_change(change_of(ID{1, 0}, {}, list_and_tree_ops(1, 0)));
  const PendingReferences& refs = *log.scope_references();
  ASSERT_EQ(refs.elements.size(), 2u);
  EXPECT_EQ(refs.elements[0].op, (ID{1, 1}));
  EXPECT_EQ(refs.elements[1].op_lamport, 2u);
  EXPECT_TRUE(refs.tree_nodes.empty());
  // The same ops as a peer's change: the tree parent is recorded too.
  PendingReferences imported;
  Change peer = change_of(ID{2, 0}, {}, list_and_tree_ops(2, 0));
  record_op_references(peer, imported);
  EXPECT_EQ(imported.elements.size(), 2u);
  EXPECT_EQ(imported.tree_nodes.size(), 1u);
  log.abandon_scope();
  EXPECT_EQ(log.vv(), VersionVector());
}

}  // namespace
}  // namespace kelm::scope_records_test
