// A snapshot's op-log table loads without building its causal graph, yet a table whose block
// headers contradict themselves (deps, lamports, frontiers) is still refused at load, with the
// op log left empty; a sound one loads with nothing built.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::snapshot_history_test {

using namespace kelm::test;

struct Table {
  std::shared_ptr<SimpleContainerTable> arena = std::make_shared<SimpleContainerTable>();
  ContainerIdx map = arena->register_container(ContainerID::root("cues", ContainerType::map()));

  // Stores the changes as given (lamports included) and flushes them as a snapshot's table.
  Bytes of(std::vector<Change> changes, const VersionVector& vv, const Frontiers& frontiers) const {
    ChangeStore store(arena);
    std::int64_t t = 0;
    for (Change& c : changes) {
      c.timestamp = t += 100000;  // far apart: no two changes merge
      for (Op& op : c.ops) op.container = map;
      store.insert_change(std::move(c), true, false, nullptr);
    }
    EXPECT_TRUE(store.flush_to_kv(vv, frontiers, *arena).ok());
    return store.kv().with([](MemKvStore& s) { return s.clone_store(); }).export_bytes().value();
  }
};

Change with_lamport(Change c, Lamport lamport) {
  c.lamport = lamport;
  return c;
}

TEST(SnapshotHistory, AContradictoryTableIsRefusedAtLoadAndASoundOneBuildsNothing) {
  const Table table;
  // Peer 1: ops 0..1, then 2..3; peer 2: one op on top of 1@1.
  const Change first = with_lamport(map_change({1, 0}, {}, 2), 0);
  const Change second = with_lamport(map_change({1, 2}, at(1, 1), 2), 2);
  const Change reply = with_lamport(map_change({2, 0}, at(1, 1), 1), 2);
  const VersionVector vv{{1, 4}, {2, 1}};
  const Frontiers heads{ID{1, 3}, ID{2, 0}};
  struct Case {
    const char* name;
    std::vector<Change> changes;
    Frontiers frontiers;
    std::optional<std::string> error;  // none: loads
  };
  const Case cases[] = {
      {"sound", {first, second, reply}, heads, std::nullopt},
      {"a lamport its deps do not give", {first, second, with_lamport(reply, 7)}, heads,
       "Decode error: (decode_snapshot: the change at 0@2 has a lamport its deps do not give)"},
      {"a dep no change holds", {first, second, with_lamport(map_change({2, 0}, at(1, 9), 1), 10)}, heads,
       "Decode error: (decode_snapshot: the change at 0@2 depends on 9@1, which no earlier change holds)"},
      {"no dep after the peer's first op", {first, with_lamport(map_change({1, 2}, {}, 2), 0), reply}, heads,
       "Decode error: (decode_snapshot: the change at 2@1 does not depend on 1@1)"},
      // 2@1 names only 0@2, whose lamport gives it 1: below its own previous op's.
      {"lamports falling along a peer",
       {with_lamport(map_change({2, 0}, {}, 1), 0), first, with_lamport(map_change({1, 2}, at(2, 0), 2), 1)},
       Frontiers::from_id({1, 3}), "Decode error: (decode_snapshot: the change at 2@1 does not depend on 1@1)"},
      {"a frontier inside the history", {first, second, reply}, Frontiers{ID{1, 2}, ID{2, 0}},
       "Decode error: (decode_snapshot: the stored frontiers are not the heads of the history)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first_home = std::make_unique<OpLog>(OpLogConfig{}, table.arena);
    auto loaded = first_home->load_snapshot_history(table.of(c.changes, vv, c.frontiers));
    // A moved op log's graph builds its nodes from the store that moved with it.
    OpLog log(std::move(*first_home));
    first_home.reset();
    ASSERT_EQ(loaded.ok(), !c.error) << (loaded ? std::string() : loaded.error().to_string());
    if (c.error) {
      EXPECT_EQ(loaded.error().to_string(), *c.error);
      EXPECT_TRUE(log.vv().empty());
      continue;
    }
    EXPECT_EQ(log.vv(), vv);
    EXPECT_EQ(log.frontiers(), c.frontiers);
    EXPECT_EQ(log.dag().node_count(), 0u);
    EXPECT_EQ(log.next_lamport(), 4u);
    ASSERT_TRUE(log.dag().get_node(ID{1, 0}));
    EXPECT_EQ(log.dag().lamport_of(ID{2, 0}), 2u);
  }
}

}  // namespace kelm::snapshot_history_test
