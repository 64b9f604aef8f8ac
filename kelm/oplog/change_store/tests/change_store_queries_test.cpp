/*
 * Checks the lookups over stored changes: which containers the ops between two versions touch,
 * whether two container sets share a sequence, and which op covers a counter. The container test
 * fills a ChangeStore with changes made of one-atom ops, so each counter has an op of its own. The
 * counter test swaps in longer ops, so that a counter can fall inside one.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "kelm/oplog/change_store/change_store_queries.hpp"

namespace kelm::change_store_queries_test {
namespace {

const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 0);
const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 1);
const ContainerIdx kCounter = ContainerIdx::from_parts(ContainerType::counter(), 2);

Change change(ID id, Lamport lamport, std::vector<std::pair<ContainerIdx, int>> runs) {
  Change c;
  c.id = id;
  c.lamport = lamport;
  if (id.counter > 0) c.deps = Frontiers::from_id({id.peer, id.counter - 1});
  // Carries on from one run to the next: {{kCounter, 2}, {kText, 3}} from counter 0 gives kCounter
  // 0 and 1, then kText 2 to 4.
  Counter at = id.counter;
  for (auto [container, n] : runs) {
    for (int i = 0; i < n; ++i, ++at) {
      OpContent content = container == kText ? OpContent(ListInsertText{TextSlice::from_text("a"), 1, std::uint32_t(i)})
                                             : OpContent(CounterOp{1});
      c.ops.push_back(Op{at, container, content});
    }
  }
  return c;
}

TEST(ChangeStoreQueries, ContainersTouchedBetweenVersions) {
  ChangeStore store;
  store.insert_change(change({1, 0}, 0, {{kCounter, 5}}), true, false, nullptr);
  store.insert_change(change({1, 5}, 5, {{kText, 3}}), true, false, nullptr);
  store.insert_change(change({2, 0}, 0, {{kCounter, 2}}), true, false, nullptr);
  // Peer 2 is missing from the first version, so its span starts at 0 and supplies kCounter. Peer
  // 1's own kCounter ops, 0 to 4, lie before its span 5..8.
  auto touched = containers_touched_between(store, VersionVector{{1, 5}}, VersionVector{{1, 8}, {2, 2}});
  ASSERT_TRUE(touched.ok());
  EXPECT_EQ(*touched, (ContainerIdxSet{kText, kCounter}));
  auto none = containers_touched_between(store, VersionVector{{1, 8}}, VersionVector{{1, 8}});
  EXPECT_TRUE(none->empty());
  // Peer 1's ops end before 8, so a version of 9 fails instead of giving a partial set.
  EXPECT_FALSE(containers_touched_between(store, {}, VersionVector{{1, 9}}).ok());
  // A span that starts or ends inside a change reads only the ops inside it.
  store.insert_change(change({3, 0}, 0, {{kCounter, 2}, {kText, 3}, {kMap, 1}}), true, false, nullptr);
  const std::vector<std::tuple<Counter, Counter, ContainerIdxSet>> spans{
      {0, 2, {kCounter}}, {2, 5, {kText}}, {1, 3, {kCounter, kText}}, {4, 6, {kText, kMap}}, {5, 6, {kMap}}};
  for (const auto& [from, to, expected] : spans) {
    auto part = containers_touched_between(store, VersionVector{{3, from}}, VersionVector{{3, to}});
    ASSERT_TRUE(part.ok());
    EXPECT_EQ(*part, expected) << from << ".." << to;
  }
  // The change holds counters 0 to 5: a span up to 7 fails although its start is stored.
  EXPECT_FALSE(containers_touched_between(store, VersionVector{{3, 4}}, VersionVector{{3, 7}}).ok());
}

TEST(ChangeStoreQueries, SharedSequenceContainers) {
  EXPECT_TRUE(any_shared_sequence_container({kText}, {kText}));
  EXPECT_FALSE(any_shared_sequence_container({kMap, kCounter}, {kMap, kCounter}));
  EXPECT_FALSE(any_shared_sequence_container({kText}, {}));
  // A type of code 9 counts as a sequence, unlike map and counter, so sharing it answers true.
  const ContainerIdx unknown = ContainerIdx::from_parts(ContainerType::from_code(9), 4);
  EXPECT_TRUE(any_shared_sequence_container({unknown}, {unknown}));
}

TEST(ChangeStoreQueries, OpOfACounter) {
  Change c = change({1, 10}, 0, {{kCounter, 1}});
  c.ops.clear();
  // Lengths 3 and 7 make the ops cover 10..13 and 13..20, ends excluded.
  c.ops.push_back(Op{10, kText, ListInsertText{TextSlice::from_text("abc"), 3, 0}});
  c.ops.push_back(Op{13, kText, ListInsertText{TextSlice::from_text("defghij"), 7, 9}});
  EXPECT_EQ(op_index_of_counter(c.ops, 12), 0u);
  EXPECT_EQ(op_index_of_counter(c.ops, 13), 1u);
  // Past the last op the index equals the op count, so it must be checked before use;
  // op_at_counter gives no value there.
  EXPECT_EQ(op_index_of_counter(c.ops, 25), 2u);
  EXPECT_EQ(op_index_of_counter({}, 3), 0u);
  EXPECT_EQ(op_at_counter(c, 13), 1u);
  EXPECT_FALSE(op_at_counter(c, 20));
  EXPECT_FALSE(op_at_counter(c, 9));
}

}  // namespace
}  // namespace kelm::change_store_queries_test
