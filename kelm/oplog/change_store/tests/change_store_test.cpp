#include <gtest/gtest.h>

#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm::change_store_test {
namespace {

const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 1);
const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 2);
constexpr PeerID P = 7;

Change text_change(ID id, Lamport lamport, Frontiers deps, std::string text, std::int64_t ts = 0) {
  Change c;
  c.id = id;
  c.lamport = lamport;
  c.deps = std::move(deps);
  c.timestamp = ts;
  auto len = static_cast<std::uint32_t>(text.size());
  c.ops.push_back(Op{id.counter, kText, ListInsertText{TextSlice::from_text(text), len, 0}});
  return c;
}

Change map_change(ID id, Lamport lamport, Frontiers deps, int n_ops, std::int64_t ts = 0) {
  Change c;
  c.id = id;
  c.lamport = lamport;
  c.deps = std::move(deps);
  c.timestamp = ts;
  for (int i = 0; i < n_ops; ++i) {
    c.ops.push_back(Op{id.counter + i, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), KelmValue(std::int64_t(i))})}});
  }
  return c;
}

TEST(ChangeStore, TenThousandCharactersSplitIntoThreePieces) {
  ChangeStore store;
  store.insert_change(text_change({P, 0}, 0, Frontiers::from_id({3, 0}), std::string(10000, 'a'), 55), true, false, nullptr);
  auto blocks = store.blocks();
  ASSERT_EQ(blocks.size(), 3u);
  const std::uint32_t lens[] = {4092, 4092, 1816};
  Counter start = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(blocks[i]->change_list().size(), 1u);
    const Change& c = blocks[i]->change_list()[0];
    EXPECT_EQ(atom_len(c), lens[i]);
    EXPECT_EQ(c.id, (ID{P, start}));
    EXPECT_EQ(c.lamport, Lamport(start));
    EXPECT_EQ(c.timestamp, 55);
    EXPECT_EQ(c.deps, i == 0 ? Frontiers::from_id({3, 0}) : Frontiers::from_id({P, start - 1}));
    start += static_cast<Counter>(lens[i]);
  }
}

TEST(ChangeStore, SplitThreshold) {
  // One dependency costs 4, so 4092 characters make exactly 4096 and stay whole.
  ChangeStore whole;
  whole.insert_change(text_change({P, 0}, 0, Frontiers::from_id({3, 0}), std::string(4092, 'b')), true, false, nullptr);
  EXPECT_EQ(whole.block_count(), 1u);
  ChangeStore split;
  split.insert_change(text_change({P, 0}, 0, Frontiers::from_id({3, 0}), std::string(4093, 'b')), true, false, nullptr);
  EXPECT_EQ(split.block_count(), 2u);
}

TEST(ChangeStore, MergeAppendOrNewBlock) {
  ChangeStore store;
  store.insert_change(map_change({P, 0}, 0, {}, 1, 100), true, false, nullptr);
  // Remote change with a later timestamp: appended as its own change (interval 0).
  store.insert_change(map_change({P, 1}, 1, Frontiers::from_id({P, 0}), 1, 101), true, false, nullptr);
  // Remote change with the same timestamp: merged into the last change.
  EXPECT_EQ(store.insert_change(map_change({P, 2}, 2, Frontiers::from_id({P, 1}), 1, 101), true, false, nullptr), 101);
  // Local change within the merge interval: merged; returns the stored timestamp.
  store.set_merge_interval(10);
  EXPECT_EQ(store.insert_change(map_change({P, 3}, 3, Frontiers::from_id({P, 2}), 1, 105), true, true, nullptr), 101);
  ASSERT_EQ(store.block_count(), 1u);
  EXPECT_EQ(store.blocks()[0]->change_list().size(), 2u);
  // Another peer always gets its own block.
  store.insert_change(map_change({8, 0}, 0, {}, 1), true, false, nullptr);
  EXPECT_EQ(store.block_count(), 2u);
  auto ref = store.get_change({P, 3});
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->change().id, (ID{P, 1}));
  EXPECT_FALSE(store.get_change({P, 4}));
}

TEST(ChangeStore, FullBlockStartsANewOne) {
  ChangeStore store;
  store.insert_change(text_change({P, 0}, 0, {}, std::string(4090, 'x')), true, false, nullptr);  // 4094
  // A map change of estimate 4 + 3 = 7 does not fit beside 4094.
  store.insert_change(map_change({P, 4090}, 4090, Frontiers::from_id({P, 4089}), 1, 5), true, false, nullptr);
  EXPECT_EQ(store.block_count(), 2u);
}

TEST(ChangeStore, RollbackRestoresBlocks) {
  ChangeStore store;
  store.insert_change(map_change({P, 0}, 0, {}, 2), true, false, nullptr);
  store.insert_change(map_change({8, 0}, 0, {}, 1), true, false, nullptr);
  std::string before = store.dump();
  BlockJournal journal{VersionVector{{P, 2}, {8, 1}}, {}};
  store.insert_change(map_change({P, 2}, 2, Frontiers::from_id({P, 1}), 1), true, false, &journal);
  store.insert_change(map_change({9, 0}, 0, {}, 1), true, false, &journal);
  store.insert_change(text_change({8, 1}, 1, Frontiers::from_id({8, 0}), std::string(9000, 'z'), 1), true, false, &journal);
  EXPECT_NE(store.dump(), before);
  store.rollback(std::move(journal));
  EXPECT_EQ(store.dump(), before);
}

// A scope's remote changes that continue the block's last change merge into it: one extends
// its last op (typing on at the end), the next adds an op of its own. Rollback gives the change
// back as it was, ops and last op.
TEST(ChangeStore, RollbackRestoresALastChangeTheScopeExtended) {
  ChangeStore store;
  store.insert_change(text_change({P, 0}, 0, {}, "ab"), true, false, nullptr);
  const std::string before = store.dump();
  BlockJournal journal{VersionVector{{P, 2}}, {}};
  Change typed_on = text_change({P, 2}, 2, Frontiers::from_id({P, 1}), "cd");
  std::get<ListInsertText>(typed_on.ops[0].content).pos = 2;
  store.insert_change(std::move(typed_on), true, false, &journal);
  store.insert_change(map_change({P, 4}, 4, Frontiers::from_id({P, 3}), 2), true, false, &journal);
  const std::string extended = store.dump();
  EXPECT_NE(extended, before);
  // Both merged into the one change of the block.
  EXPECT_EQ(store.changes_in_span(P, 0, 6).size(), 1u);
  store.rollback(std::move(journal));
  EXPECT_EQ(store.dump(), before);
}

#if GTEST_HAS_DEATH_TEST
// A journal that names a block the scope appended to, while the store no longer holds that
// block, is a broken invariant: the rollback stops with its fixed text.
TEST(ChangeStore, RollbackOfAJournalledBlockThatLeftTheStoreStops) {
  ChangeStore store;
  store.insert_change(map_change({P, 0}, 0, {}, 2), true, false, nullptr);
  BlockJournal journal{VersionVector{{P, 2}}, {}};
  store.insert_change(map_change({P, 2}, 2, Frontiers::from_id({P, 1}), 1), true, false, &journal);
  ASSERT_EQ(journal.saved_blocks.size(), 1u);
  SavedBlock saved = journal.saved_blocks.begin()->second;
  journal.saved_blocks.clear();
  journal.saved_blocks.emplace(ID{P + 1, 0}, std::move(saved));
  EXPECT_DEATH(store.rollback(std::move(journal)), "a block appended to during the scope stays cached");
}
#endif

TEST(ChangeStore, ChangesInSpanAreCut) {
  ChangeStore store;
  store.insert_change(map_change({P, 0}, 0, {}, 4), true, false, nullptr);
  store.insert_change(map_change({P, 4}, 4, Frontiers::from_id({P, 3}), 4, 1), true, false, nullptr);
  auto span = store.changes_in_span(P, 2, 6);
  ASSERT_EQ(span.size(), 2u);
  EXPECT_EQ(span[0].id, (ID{P, 2}));
  EXPECT_EQ(atom_len(span[0]), 2u);
  EXPECT_EQ(span[1].id, (ID{P, 4}));
  EXPECT_EQ(atom_len(span[1]), 2u);
}

}  // namespace
}  // namespace kelm::change_store_test
