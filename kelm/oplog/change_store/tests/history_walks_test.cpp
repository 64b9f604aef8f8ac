// The walks that need the causal graph, over a real op log's history, both on parsed blocks and
// on a store loaded from the table (where they read block headers only).
#include <gtest/gtest.h>

#include "kelm/oplog/change_store/change_store_queries.hpp"
#include "kelm/oplog/change_store/imported_blocks.hpp"
#include "kelm/oplog/oplog.hpp"

namespace kelm::history_walks_test {
namespace {

struct History {
  std::shared_ptr<SimpleContainerTable> arena = std::make_shared<SimpleContainerTable>();
  ContainerIdx map = arena->register_container(ContainerID::root("cues", ContainerType::map()));
  OpLog log;

  Change change(ID id, Lamport lamport, Frontiers deps, int n) {
    Change c;
    c.id = id;
    c.lamport = lamport;
    c.deps = std::move(deps);
    for (int i = 0; i < n; ++i) {
      c.ops.push_back(Op{id.counter + i, map, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("k"), KelmValue(i)})}});
    }
    return c;
  }
  // 1@0..2 from nothing; 2@0..1 on 1@1; 2@2 on {1@2, 2@1}.
  History() {
    std::vector<Change> changes = {change({1, 0}, 0, {}, 3), change({2, 0}, 2, Frontiers::from_id({1, 1}), 2),
                                   change({2, 2}, 4, Frontiers{ID{1, 2}, ID{2, 1}}, 1)};
    EXPECT_TRUE(log.import_changes(std::move(changes)).ok());
  }
  // The log's history as a store loaded from its flushed table.
  std::unique_ptr<ChangeStore> loaded() const {
    ChangeStore copy(std::make_shared<SimpleContainerTable>(*arena));
    log.store().for_each_change([&](const Change& c) { copy.insert_change(c, true, false, nullptr); });
    EXPECT_TRUE(copy.flush_to_kv(log.vv(), log.frontiers(), *arena).ok());
    auto out = std::make_unique<ChangeStore>(std::make_shared<SimpleContainerTable>());
    EXPECT_TRUE(out->import_all(copy.kv().with([](MemKvStore& s) { return s.clone_store(); }).export_bytes().value()).ok());
    return out;
  }
};

TEST(HistoryWalks, DependencyFrontiersBeforeTheFromVersion) {
  struct Case {
    const char* name;
    VersionVector from_vv;
    Frontiers from_frontiers;
    VersionVector to_vv;
    std::vector<Frontiers> expected;
  };
  const std::vector<Case> cases = {
      // 2@0's deps {1@1} lie before {1: 3}; 2@2 depends on 2@1, which {1: 3} does not hold.
      {"span from a peer's start", VersionVector{{1, 3}}, Frontiers::from_id({1, 2}), VersionVector{{1, 3}, {2, 3}},
       {Frontiers::from_id({1, 1})}},
      // The span starts inside 2@0..1: its entry is the op before the span.
      {"span inside a change", VersionVector{{1, 3}, {2, 1}}, Frontiers{ID{1, 2}, ID{2, 0}},
       VersionVector{{1, 3}, {2, 3}}, {Frontiers::from_id({2, 0})}},
      {"entry equal to the from frontiers", VersionVector{{1, 2}}, Frontiers::from_id({1, 1}),
       VersionVector{{1, 2}, {2, 2}}, {}},
      {"nothing beyond the from version", VersionVector{{1, 3}, {2, 3}}, Frontiers{ID{1, 2}, ID{2, 2}},
       VersionVector{{1, 3}}, {}},
  };
  History h;
  auto loaded = h.loaded();
  for (const ChangeStore* store : std::vector<const ChangeStore*>{&h.log.store(), loaded.get()}) {
    for (const Case& c : cases) {
      auto got = collect_dep_frontiers_in_spans(*store, h.log.dag(), c.from_vv, c.from_frontiers, c.to_vv);
      ASSERT_TRUE(got.ok()) << c.name;
      ASSERT_TRUE(got->has_value()) << c.name;
      EXPECT_EQ(**got, c.expected) << c.name;
    }
  }
  // The loaded store answered from block headers: no block was parsed.
  for (const auto& [key, content] : loaded->memory_blocks()) EXPECT_EQ(content, BlockContent::Bytes) << to_string(key);
  // A dependency the graph cannot place gives no result.
  ChangeDag empty;
  auto unplaced = collect_dep_frontiers_in_spans(h.log.store(), empty, VersionVector{{1, 3}}, Frontiers::from_id({1, 2}),
                                                 VersionVector{{1, 3}, {2, 3}});
  ASSERT_TRUE(unplaced.ok());
  EXPECT_FALSE(unplaced->has_value());
}

TEST(HistoryWalks, ShallowStartOfAnExport) {
  History h;
  const ChangeDag& dag = h.log.dag();
  // A complete history: the requested version's heads, unchanged otherwise.
  EXPECT_EQ(clamp_frontiers_to_shallow_root(dag, Frontiers::from_id({1, 0})), Frontiers::from_id({1, 0}));
  auto start = shallow_start_frontiers(h.log.store(), dag, Frontiers{ID{1, 1}, ID{2, 0}});
  ASSERT_TRUE(start.ok());
  EXPECT_EQ(*start, Frontiers::from_id({2, 0}));  // 2@0 depends on 1@1
  EXPECT_EQ(shallow_start_frontiers(h.log.store(), dag, {}).value(), Frontiers());
  auto unknown = shallow_start_frontiers(h.log.store(), dag, Frontiers::from_id({9, 0}));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), KelmError::frontiers_not_found(ID{9, 0}));
}

TEST(ImportedBlocks, BlockAlreadyStoredByteForByteIsSkipped) {
  History h;
  auto loaded = h.loaded();
  const Bytes stored = *kv_locked_get(loaded->kv(), id_to_key_bytes(ID{2, 0}));
  SimpleContainerTable table;
  auto known = decode_block_into_changes(stored, table, loaded.get(), h.log.vv());
  ASSERT_TRUE(known.ok());
  EXPECT_FALSE(known->has_value());
  // Not skipped when the document does not know every op of the block, or holds other bytes.
  auto unknown = decode_block_into_changes(stored, table, loaded.get(), VersionVector{{1, 3}, {2, 2}});
  ASSERT_TRUE(unknown.ok());
  ASSERT_TRUE(unknown->has_value());
  EXPECT_EQ((*unknown)->size(), 2u);
  Bytes other = stored;
  other.push_back(0);  // trailing bytes are ignored by the readers but differ
  auto different = decode_block_into_changes(other, table, loaded.get(), h.log.vv());
  ASSERT_TRUE(different.ok());
  EXPECT_TRUE(different->has_value());
  auto without_store = decode_block_into_changes(stored, table, nullptr, h.log.vv());
  EXPECT_TRUE(without_store->has_value());
}

}  // namespace
}  // namespace kelm::history_walks_test
