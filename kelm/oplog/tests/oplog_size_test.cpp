#include "kelm/oplog/oplog_size.hpp"

#include <gtest/gtest.h>

#include "kelm/oplog/tests/random_history.hpp"

namespace kelm::oplog_size_test {
namespace {

using namespace kelm::testing;

TEST(OpLogSize, OpCountIsTheSumOfTheVersionVector) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    RandomHistory h = random_history(seed, 40);
    std::uint64_t sum = 0;
    for (const auto& [peer, counter] : h.log.vv()) sum += std::uint64_t(counter);
    EXPECT_EQ(oplog_total_change_len(h.log.dag()), sum);
    EXPECT_EQ(h.log.op_count(), sum);
  }
}

TEST(OpLogSize, OpCountFollowsImportsAndAbandonedScopes) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({change_with_ops({1, 0}, {}, {list_op(0, 3)})}));
  EXPECT_EQ(log.op_count(), 3u);
  log.begin_scope();
  ASSERT_TRUE(log.import_changes({change_with_ops({2, 0}, Frontiers::from_id({1, 2}), {list_op(0, 4)})}));
  EXPECT_EQ(log.op_count(), 7u);
  log.abandon_scope();
  EXPECT_EQ(log.op_count(), 3u);
  // A refused import leaves the count as it was.
  EXPECT_FALSE(log.import_changes({change_with_ops({1, 0}, {}, {list_op(0, 2, kMapIdx)})}));
  EXPECT_EQ(log.op_count(), 3u);
}

TEST(OpLogSize, ParsedChangesAndBlockForms) {
  // 128 per change + 40 per op + per op content: a map set 56 + key bytes + value bytes beyond
  // its record; a text insert nothing; a list insert each value's bytes beyond its record.
  struct Row {
    const char* name;
    std::vector<Change> changes;
    std::uint64_t expected;
  };
  const KelmValue abc = KelmValue::string("abc");
  const auto string_insert = Op{0, kListIdx, ListInsert{make_list_insert_slice({abc}), 0}};
  for (const Row& row : std::vector<Row>{
           {"none", {}, 0},
           {"two map sets", {change_with_ops({1, 0}, {}, {map_op(0, 1), map_op(1, 2)})}, 128 + 80 + 2 * 57},
           {"a text insert", {change_with_ops({1, 0}, {}, {text_op(0, "ab")})}, 168},
           {"a string in a list", {change_with_ops({1, 0}, {}, {string_insert})}, 168 + estimate_value_size(abc) - 24},
           {"two changes", {change_with_ops({1, 0}, {}, {text_op(0, "ab")}), change_with_ops({1, 2}, {}, {})}, 168 + 128},
       }) {
    EXPECT_EQ(parsed_changes_memory(row.changes), row.expected) << row.name;
  }
  ChangesBlock encoded_only;
  encoded_only.bytes = std::make_shared<const BlockBytes>(Bytes(50, 7));
  EXPECT_EQ(change_block_memory(encoded_only), 250u);
  ChangesBlock parsed_only;
  parsed_only.changes = std::make_shared<std::vector<Change>>(std::vector<Change>{change_with_ops({1, 0}, {}, {text_op(0, "ab")})});
  parsed_only.estimated_size = 30;
  EXPECT_EQ(change_block_memory(parsed_only), 200u + 168 + 30);
  ChangesBlock both = parsed_only;
  both.bytes = encoded_only.bytes;
  EXPECT_EQ(change_block_memory(both), 200u + 168 + 30 + 50);
}

TEST(OpLogSize, EstimateOfARealOpLog) {
  OpLog log;
  log.insert_local_change(change_with_ops({1, 0}, {}, {map_op(0, 1), map_op(1, 2)}));
  SharedArena arena;
  arena.register_container(ContainerID::root("m", ContainerType::map()));
  int asked = 0;
  OpLogMemory m = oplog_estimate_memory(log, {&arena, [&] { return std::uint64_t(++asked * 1000); }});
  EXPECT_EQ(m.dag, 208u + 16 + 16);  // one node, one peer, one head
  EXPECT_EQ(m.change_blocks, change_block_memory(*log.store().blocks().at(0)));
  EXPECT_GE(m.change_blocks, 200u + 322);
  EXPECT_EQ(m.op_count, 2u);
  EXPECT_EQ(m.history_cache, 1000u);
  EXPECT_EQ(m.arena, arena_estimate_memory(arena));
  EXPECT_EQ(m.total(), m.dag + m.arena + m.change_blocks + m.kv_footprint + m.op_count + m.history_cache + m.kv_extra);
  // Without the shared parts only the op log's own parts count.
  OpLogMemory own = oplog_estimate_memory(log, {});
  EXPECT_EQ(own.arena, 0u);
  EXPECT_EQ(own.history_cache, 0u);
  EXPECT_EQ(own.dag, m.dag);
}

// The start version of a trimmed history counts 28 bytes a peer only once it is a persistent
// map (more than four peers); up to four it is held inline.
TEST(OpLogSize, TrimmedStartVersionCountsOnlyInItsMapForm) {
  for (std::size_t peers : {std::size_t(1), std::size_t(4), std::size_t(5)}) {
    OpLog log;
    VersionVector start;
    for (std::size_t p = 1; p <= peers; ++p) start.insert(PeerID(p), 5);
    const_cast<ChangeDag&>(log.dag()).set_shallow_start(test::at(1, 5), start, test::at(1, 4));
    const ChangeDag& dag = log.dag();
    std::uint64_t expected = 208 * dag.node_count() + 16 * dag.vv().size() +
                             16 * (dag.frontiers().len() + dag.shallow_start_frontiers().len() + dag.shallow_root_deps().len());
    if (peers > 4) expected += 28 * peers;
    EXPECT_EQ(oplog_estimate_memory(log, {}).dag, expected) << peers;
  }
}

TEST(ArenaEstimate, CountsTablesAndTextBytes) {
  SharedArena arena;
  const std::uint64_t empty = arena_estimate_memory(arena);
  for (int i = 0; i < 20; ++i) arena.register_container(ContainerID::root("c" + std::to_string(i), ContainerType::list()));
  const std::uint64_t tables = arena_estimate_memory(arena);
  // 20 containers: at least 24 + 4 + 4 + 36 bytes each (the vectors and the id table).
  EXPECT_GE(tables - empty, 20u * (24 + 4 + 4 + 36));
  arena.alloc_str("hello");
  EXPECT_EQ(arena_estimate_memory(arena), tables + 5);
}

}  // namespace
}  // namespace kelm::oplog_size_test
