/*
 * Feeds hand-built changes to an op log and checks which counters are applied, which changes wait
 * for a missing dependency and which batches are refused. The main path is import_changes: its
 * result gives applied and pending ranges per peer, while vv, frontiers, pending and dump show the
 * state left behind. Refusals compare dump before and after, so a partly applied batch would show
 * up. Further tests cover abandoned scopes, local inserts, a trimmed graph, and
 * validate_imported_changes, which returns what is still to be added without touching the log.
 * Applied ranges and vv have exclusive ends, whereas frontiers name the last op itself.
 */
#include <gtest/gtest.h>

#include "kelm/oplog/imported_changes_check.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::import_test {
namespace {

using namespace kelm::test;

TEST(Import, OutOfOrderBatchInsertsBoth) {
  OpLog log;
  // The batch lists counters 3..4 before 0..2, so the first change depends on 2@1, which only the
  // second one brings. Import has to order by dependency instead of parking the first change.
  auto status = log.import_changes({map_change({1, 3}, at(1, 2), 2), map_change({1, 0}, {}, 3)});
  ASSERT_TRUE(status) << status.error().to_string();
  EXPECT_EQ(log.vv(), (VersionVector{{1, 5}}));
  EXPECT_EQ(log.frontiers(), at(1, 4));
  EXPECT_TRUE(log.pending().empty());
  // Both changes are reported as one range of their peer: 0..3 and 3..5 join into 0..5.
  EXPECT_EQ(status->applied.at(1), (std::pair<Counter, Counter>{0, 5}));
}

TEST(Import, MissingDependencyWaitsUntilItArrives) {
  OpLog log;
  auto first = log.import_changes({map_change({2, 0}, at(1, 1), 1)});
  ASSERT_TRUE(first);
  EXPECT_TRUE(log.vv().empty());
  // The result reports the waiting change under its own peer 2, as the range 0..1.
  EXPECT_EQ(first->pending.at(2), (std::pair<Counter, Counter>{0, 1}));
  // The pool is keyed the other way round, by what is awaited: peer 1, with the counter of the
  // awaited op 1@1 itself rather than the exclusive end 2.
  EXPECT_EQ(log.pending().pending_vv, (VersionVector{{1, 1}}));
  // The same pending change imported twice is held once.
  ASSERT_TRUE(log.import_changes({map_change({2, 0}, at(1, 1), 1)}));
  EXPECT_EQ(log.pending().by_missing_dep.at(1).at(1).size(), 1u);
  // Two ops of peer 1 are needed, since the waiting change depends on 1@1 and not on 0@1. Their
  // arrival releases 0@2 within the same call.
  auto second = log.import_changes({map_change({1, 0}, {}, 2)});
  ASSERT_TRUE(second);
  EXPECT_EQ(log.vv(), (VersionVector{{1, 2}, {2, 1}}));
  EXPECT_TRUE(log.pending().empty());
  // 0@2 stands on 1@1, so it alone is the tip of the graph.
  EXPECT_EQ(log.frontiers(), at(2, 0));
}

// A waiting change that the batch releases is checked with the batch: one that skips its own
// peer's counters refuses the batch instead of vanishing when its dependency arrives.
TEST(Import, ReleasedPendingChangeIsCheckedWithTheBatch) {
  OpLog log;
  // 3@7 waits for its peer's earlier ops, then for 0@8.
  ASSERT_TRUE(log.import_changes({map_change({7, 3}, at(8, 0), 1)}));
  ASSERT_TRUE(log.import_changes({map_change({7, 0}, {}, 3)}));
  // The outer key of by_missing_dep is the awaited peer. Peer 7's earlier ops are now there, so
  // the change must have moved on to waiting for peer 8.
  ASSERT_EQ(log.pending().by_missing_dep.count(8), 1u);
  std::string waiting = log.dump();
  // 0@8 does not see 2@7: released by it, 3@7 would skip counters of its peer.
  auto r = log.import_changes({map_change({8, 0}, {}, 1)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "Decode error: (Invalid change 3@7: its deps do not include 2@7 in their causal history, so it skips "
            "counters of its peer)");
  // The dump still equals the one taken while 3@7 was waiting, so the refusal neither stores 0@8
  // nor drops 3@7 from the pool. The next import relies on 3@7 still being there.
  EXPECT_EQ(log.dump(), waiting);
  // A 0@8 that continues peer 7's history releases it into the graph.
  ASSERT_TRUE(log.import_changes({map_change({8, 0}, at(7, 2), 1)}));
  EXPECT_EQ(log.vv(), (VersionVector{{7, 4}, {8, 1}}));
  EXPECT_TRUE(log.pending().empty());
}

TEST(Import, KnownAndPartlyKnownChanges) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({map_change({1, 0}, {}, 4)}));
  auto again = log.import_changes({map_change({1, 0}, {}, 4)});
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->applied.empty());
  auto longer = log.import_changes({map_change({1, 0}, {}, 6)});
  ASSERT_TRUE(longer);
  // Only the tail is applied: counters 0..4 are already held, so of six ops just 4 and 5 are new.
  EXPECT_EQ(longer->applied.at(1), (std::pair<Counter, Counter>{4, 6}));
  EXPECT_EQ(log.vv(), (VersionVector{{1, 6}}));
}

TEST(Import, ContradictingHistoryIsUsedOpId) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({map_change({1, 0}, {}, 8)}));
  Change other = map_change({1, 0}, {}, 10);
  // Each op of the change covers one counter, so ops[5] is 5@1. The log holds 0..7, so the altered
  // op lies in the overlap and not among the new ops 8 and 9.
  std::get<MapOp>(other.ops[5].content) =
      MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), KelmValue(std::int64_t(99))})};
  std::string before = log.dump();
  auto r = log.import_changes({other});
  ASSERT_FALSE(r);
  // The error names the first id whose content differs, 5@1, and not the start of the change. The
  // new ops 8 and 9 are not kept either.
  EXPECT_EQ(r.error(), KelmError::used_op_id(ID{1, 5}));
  EXPECT_EQ(log.dump(), before);
  // A waiting change and a new one that disagree on an id (the new one reaches further).
  ASSERT_TRUE(log.import_changes({map_change({2, 0}, at(9, 0), 3)}));
  std::string waiting = log.dump();
  // The last argument shifts the values, so the contents already differ at counter 0 and the error
  // names 0@2. Without it the same longer change is accepted further down.
  auto pending = log.import_changes({map_change({2, 0}, at(9, 0), 4, 1)});
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error(), KelmError::used_op_id(ID{2, 0}));
  EXPECT_EQ(log.dump(), waiting);
  EXPECT_TRUE(log.import_changes({map_change({2, 0}, at(9, 0), 4)}));
  // Two changes of one batch that disagree on an id.
  OpLog fresh;
  auto batch = fresh.import_changes({map_change({3, 0}, {}, 2, 0), map_change({3, 0}, {}, 2, 7)});
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error(), KelmError::used_op_id(ID{3, 0}));
  // Repeating an id within a batch is fine as long as the contents agree.
  EXPECT_TRUE(fresh.import_changes({map_change({3, 0}, {}, 2), map_change({3, 0}, {}, 2)}));
}

// Each change in known must import without error, then batch must fail with exactly the text in
// display.
struct RefusalCase {
  const char* name;
  std::vector<Change> known;
  std::vector<Change> batch;
  std::string display;
};

TEST(Import, RefusalsLeaveTheOpLogAsItWas) {
  Change reserved = map_change({kPeerIdMax, 0}, {}, 1);
  Change zero_len = map_change({4, 0}, {}, 1);
  // Empty text has length 0. The op sits at counter 1, right after the change's single op, so the
  // counters are consecutive and only the length can be refused.
  zero_len.ops.push_back(Op{1, kTextIdx, ListInsertText{TextSlice::from_text(""), 0, 0}});
  Change gap = map_change({4, 0}, {}, 1);
  // The op before this one ends at counter 1, but this one starts at 3, which leaves counters 1
  // and 2 uncovered.
  gap.ops.push_back(Op{3, kMapIdx, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), std::nullopt})}});
  // Length 0 gives a change without ops, so the op pushed next is its only one and starts at the
  // change's own counter.
  Change bad_root = map_change({4, 0}, {}, 0);
  bad_root.ops.push_back(Op{0, kMapIdx, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"),
      KelmValue(ContainerID::root("a/b", ContainerType::list()))})}});
  // Two ops from 2147483646 would end at 2147483648, one past INT32_MAX. The dependency is not in
  // the log, yet the change has to be refused rather than parked, so this check cannot wait for
  // dependencies.
  Change overrun = map_change({4, INT32_MAX - 1}, at(4, INT32_MAX - 2), 2);
  const RefusalCase cases[] = {
      {"own-peer dep other than previous", {map_change({7, 0}, {}, 10)}, {map_change({7, 10}, at(7, 3), 1)},
       "Decode error: (Invalid change 10@7: it depends on 3@7, an op of its own peer other than the previous one)"},
      {"skips counters", {map_change({7, 0}, {}, 5), map_change({8, 0}, {}, 2)}, {map_change({7, 10}, at(8, 1), 1)},
       "Decode error: (Invalid change 10@7: its deps are present but 9@7 is not, so it skips counters of its peer)"},
      {"reserved peer", {}, {reserved},
       "Decode error: (Invalid change 0@18446744073709551615: it is authored by the reserved peer)"},
      {"negative counter", {}, {map_change({4, -1}, {}, 2)}, "Decode error: (Invalid change -1@4: its counter is negative)"},
      {"op of length 0", {}, {zero_len}, "Decode error: (Invalid change 0@4: it holds an op of length 0)"},
      {"op counters overrun", {}, {gap}, "Decode error: (Invalid change 0@4: its ops do not cover consecutive counters)"},
      {"invalid root name", {}, {bad_root},
       "Decode error: (Invalid change 0@4: it names the root container \"a/b\", which is not a valid root name)"},
      {"counter range overrun", {}, {overrun},
       "Decode error: (Invalid change 2147483646@4: its counters overrun the counter range)"},
      {"deps skip own history", {map_change({7, 0}, {}, 5), map_change({8, 0}, {}, 2)}, {map_change({7, 5}, at(8, 1), 1)},
       "Decode error: (Invalid change 5@7: its deps do not include 4@7 in their causal history, so it skips counters of its peer)"},
      {"deps skip own history through the batch", {map_change({7, 0}, {}, 5), map_change({8, 0}, {}, 2)},
       {map_change({9, 0}, at(8, 1), 1), map_change({7, 5}, at(9, 0), 1)},
       "Decode error: (Invalid change 5@7: its deps do not include 4@7 in their causal history, so it skips counters of its peer)"},
      {"cyclic deps in one batch", {map_change({2, 0}, {}, 3)}, {map_change({2, 3}, at(3, 0), 1), map_change({3, 0}, at(2, 3), 1)},
       "Decode error: (Invalid change 3@2: cyclic causal dependency)"},
  };
  for (const auto& c : cases) {
    OpLog log;
    // Known changes go in one call each, so every one has to stand on what was imported before it.
    for (const Change& k : c.known) ASSERT_TRUE(log.import_changes({k})) << c.name;
    std::string before = log.dump();
    auto r = log.import_changes(c.batch);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().to_string(), c.display) << c.name;
    EXPECT_EQ(log.dump(), before) << c.name;
  }
}

// Peer 7 already holds 0..4, and a change starting at 5@7 may name a foreign dependency as long as
// 4@7 is reachable through it, even by way of other changes in the batch. A path that ends in a
// missing op makes the change wait instead of being refused, and a change at counter 0 has no
// earlier ops to skip.
TEST(Import, OwnHistoryReachedThroughOtherChanges) {
  struct Case {
    const char* name;
    std::vector<Change> batch;
    VersionVector vv;
  };
  const Case cases[] = {
      {"through a batch change on the previous op", {map_change({8, 0}, at(7, 4), 1), map_change({7, 5}, at(8, 0), 1)},
       VersionVector{{7, 6}, {8, 1}}},
      {"through two batch changes", {map_change({9, 0}, at(7, 4), 1), map_change({8, 0}, at(9, 0), 1), map_change({7, 5}, at(8, 0), 1)},
       VersionVector{{7, 6}, {8, 1}, {9, 1}}},
      {"through a change that is missing a dep: it waits", {map_change({8, 0}, at(6, 0), 1), map_change({7, 5}, at(8, 0), 1)},
       VersionVector{{7, 5}}},
      {"counter 0 of a new peer", {map_change({3, 0}, at(9, 9), 1)}, VersionVector{{7, 5}}},
  };
  for (const auto& c : cases) {
    OpLog log;
    ASSERT_TRUE(log.import_changes({map_change({7, 0}, {}, 5)}));
    auto r = log.import_changes(c.batch);
    ASSERT_TRUE(r) << c.name << ": " << r.error().to_string();
    // The version vector tells applied from waiting: a parked batch leaves it at 5 for peer 7.
    EXPECT_EQ(log.vv(), c.vv) << c.name;
  }
}

TEST(Import, PendingPoolLimit) {
  OpLogConfig config;
  config.pending_pool_limit = 400;  // room for one waiting one-op change (223 + 64), not two
  OpLog log(config);
  ASSERT_TRUE(log.import_changes({map_change({2, 0}, at(1, 0), 1)}));
  EXPECT_EQ(log.pending().size, 223u + 64);
  std::string before = log.dump();
  // This change waits for the same 0@1, so it adds 223 but not another 64: 287 + 223 = 510, which
  // is over 400. The limit is checked before the change is stored, so the pool keeps its first
  // entry.
  auto r = log.import_changes({map_change({3, 0}, at(1, 0), 1)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), KelmError::unknown("MemoryLimitExceeded:kind=pending_pool,used=510,limit=400"));
  EXPECT_EQ(log.dump(), before);
  EXPECT_EQ(OpLogConfig().pending_pool_limit, 32ULL << 20);
}

TEST(Import, ScopeAbandonRestoresEverything) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({map_change({1, 0}, {}, 3), map_change({2, 0}, at(1, 1), 2)}));
  std::string before = log.dump();
  log.begin_scope();
  // The three changes touch different state: one extends peer 1, one adds the new peer 3 and one
  // goes to the pending pool. Abandoning the scope has to undo all three.
  ASSERT_TRUE(log.import_changes({map_change({1, 3}, at(1, 2), 2), map_change({3, 0}, at(2, 1), 1), map_change({4, 0}, at(9, 0), 1)}));
  // Without this check the final comparison would also hold if the imports had done nothing.
  EXPECT_NE(log.dump(), before);
  log.abandon_scope();
  EXPECT_EQ(log.dump(), before);
}

TEST(LocalChanges, LamportAndMerge) {
  OpLog log;
  log.insert_local_change(map_change({1, 0}, {}, 5));
  // Five ops without dependencies take lamports 0..4, so the next one is 5.
  EXPECT_EQ(log.next_lamport(), 5u);
  log.insert_local_change(map_change({1, 5}, at(1, 4), 1));
  // The second change continues at 5@1 directly on 4@1, so it is merged into the existing block
  // and graph node instead of opening new ones.
  EXPECT_EQ(log.store().block_count(), 1u);
  EXPECT_EQ(log.dag().node_count(), 1u);
}

}  // namespace
}  // namespace kelm::import_test

namespace kelm::import_test {
namespace {

TEST(ShallowHistory, BeforeTheShallowStart) {
  ChangeDag dag;
  // Ops 0..4 of peer 1 are trimmed; the kept history starts at 5@1.
  dag.set_shallow_start(Frontiers::from_id({1, 5}), VersionVector{{1, 5}}, Frontiers::from_id({1, 4}));
  // The start version itself counts as kept; only versions below it are before the start. The
  // empty version is below it too, while a version of the unknown peer 2 is not.
  EXPECT_FALSE(dag.is_before_shallow_start(Frontiers::from_id({1, 5})));
  EXPECT_TRUE(dag.is_before_shallow_start(Frontiers::from_id({1, 2})));
  EXPECT_TRUE(dag.is_before_shallow_start({}));
  EXPECT_FALSE(dag.is_before_shallow_start(Frontiers::from_id({2, 0})));
  ChangeDag full;
  EXPECT_FALSE(full.is_before_shallow_start(Frontiers::from_id({1, 2})));
  // A version vector ending at 3 would map to 2@1, but that op is trimmed, so the answer is moved
  // up to the start of the kept history, 5@1.
  EXPECT_EQ(dag.vv_to_frontiers(VersionVector{{1, 3}}).value(), Frontiers::from_id({1, 5}));
}

}  // namespace
}  // namespace kelm::import_test

namespace kelm::import_test {
namespace {

using namespace kelm::test;

TEST(ValidateImportedChanges, TrimsWhatIsKnown) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({map_change({1, 0}, {}, 6), map_change({2, 0}, at(1, 5), 2)}));
  std::string before = log.dump();
  // Already held entirely: nothing comes back.
  auto again = validate_imported_changes(log, {map_change({1, 0}, {}, 6), map_change({2, 0}, at(1, 5), 2)}, {});
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  // Half known: the new half, on the last known op; the batch order is kept.
  auto rest = validate_imported_changes(log, {map_change({3, 0}, at(2, 1), 1), map_change({1, 0}, {}, 10)}, {});
  ASSERT_TRUE(rest);
  ASSERT_EQ(rest->size(), 2u);
  EXPECT_EQ((*rest)[0].id, (ID{3, 0}));
  // Of ten ops the first six are known, so the change is cut to start at 6 with length 10 - 6 = 4,
  // and its dependency becomes 5@1, the op just before the cut.
  EXPECT_EQ((*rest)[1].id, (ID{1, 6}));
  EXPECT_EQ((*rest)[1].deps, at(1, 5));
  EXPECT_EQ(atom_len((*rest)[1]), 4u);
  EXPECT_TRUE(changes_equal((*rest)[1], change_slice(map_change({1, 0}, {}, 10), 6, 10)));
  EXPECT_EQ(log.dump(), before);  // the check changes nothing
}

TEST(ValidateImportedChanges, LenientComparisonTakesValuesByMeaning) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({map_change({1, 0}, {}, 2)}));  // values 0 and 1 as I64
  // Op 0 equals the stored one, while op 1 holds the double 1.0 where the log holds the integer 1.
  // The strict comparison therefore fails at 1@1, and the lenient one treats the change as fully
  // known and returns nothing.
  Change as_double = change_of({1, 0}, {}, {{kMapIdx, map_set("k", 0)},
      {kMapIdx, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), KelmValue(1.0)})}}});
  auto exact = validate_imported_changes(log, {as_double}, {});
  ASSERT_FALSE(exact);
  EXPECT_EQ(exact.error(), KelmError::used_op_id(ID{1, 1}));
  OpArenas lenient;
  lenient.lenient = true;
  auto by_meaning = validate_imported_changes(log, {as_double}, lenient);
  ASSERT_TRUE(by_meaning) << by_meaning.error().to_string();
  EXPECT_TRUE(by_meaning->empty());
}

TEST(ValidateImportedChanges, TrimmedHistorySkipsTheContinuityChecks) {
  OpLog log;
  // The start is set directly on the graph because the log itself holds no changes here. Counters
  // 0..4 of peer 1 then count as trimmed, and the dependency 2@1 falls among them.
  const_cast<ChangeDag&>(log.dag()).set_shallow_start(at(1, 5), VersionVector{{1, 5}}, at(1, 4));
  // Peer 7 is unknown, yet 10@7 stands on trimmed history: it is not taken for a gap.
  auto r = validate_imported_changes(log, {map_change({7, 10}, at(1, 2), 1)}, {});
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->size(), 1u);
  // On kept history the same gap is refused.
  OpLog full;
  // Here 2@1 is really held, so nothing excuses the absence of 9@7.
  ASSERT_TRUE(full.import_changes({map_change({1, 0}, {}, 5)}));
  auto gap = validate_imported_changes(full, {map_change({7, 10}, at(1, 2), 1)}, {});
  ASSERT_FALSE(gap);
  EXPECT_EQ(gap.error().to_string(),
            "Decode error: (Invalid change 10@7: its deps are present but 9@7 is not, so it skips counters of its peer)");
}

}  // namespace
}  // namespace kelm::import_test
