/*
 * Exercises the path that writes freshly imported changes straight into container state, and the
 * conditions under which it steps aside for the ordinary import. Most tests run import_then_apply,
 * which imports into the log first and then updates the state from the frontiers the log had
 * before; others call the collecting, checking and applying steps one by one. An attempt ends in
 * one of three ways: an error, false when the path does not apply, or true once the state is
 * written. The state's version has to match the earlier frontiers, or the attempt returns false.
 */
#include <gtest/gtest.h>

#include "kelm/core/panic.hpp"
#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"
#include "kelm/oplog/tests/container_direct_state.hpp"
#include "kelm/oplog/tests/unreadable_block.hpp"

namespace kelm::direct_import_test {
namespace {

using namespace kelm::test;

// Imports a batch and then tries the direct path, as the document import does.
base::Result<bool, KelmError> import_then_apply(OpLog& log, ContainerDirectState& state, std::vector<Change> batch,
                                                bool emit = true) {
  // Taken before the import because the import moves the log's frontiers; the direct path needs
  // the old ones to find which changes the state lacks.
  Frontiers before = log.frontiers();
  auto status = log.import_changes(std::move(batch));
  if (!status) return status.failure();
  return try_apply_directly(log, state, before, emit);
}

std::vector<KelmValue> ints(std::initializer_list<std::int64_t> xs) {
  std::vector<KelmValue> out;
  for (auto x : xs) out.push_back(KelmValue(x));
  return out;
}

TEST(DirectImport, ChainOfSingleDepsIsAppliedOldestFirst) {
  OpLog log;
  ContainerDirectState state;
  // The text takes counters 0 and 1 and the map set takes 2, hence the dep at(1, 2) in the next
  // batch.
  auto first = import_then_apply(log, state, {change_of({1, 0}, {}, {{kTextIdx, text_insert("ab", 0)}, {kMapIdx, map_set("x", 1)}})});
  ASSERT_TRUE(first && *first);
  // Three changes of two peers, each on the one before, sent newest first.
  std::vector<Change> batch = {
      change_of({1, 3}, at(2, 3), {{kTextIdx, text_insert("!", 4)}}, 5000),
      change_of({2, 0}, at(1, 2), {{kTextIdx, text_insert("cd", 2)}, {kListIdx, list_insert(ints({7, 8}), 0)}}),
      change_of({3, 0}, at(1, 3), {{kListIdx, ListDelete{{ID{2, 2}, 0, 1}}}, {kCounterIdx, CounterOp{2.5}}}),
  };
  auto applied = import_then_apply(log, state, batch);
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_TRUE(*applied);
  // In dependency order the text grows from ab to abcd to abcd!. In the order sent, the insert at
  // position 4 would come first and lie past the end of ab.
  EXPECT_EQ(state.text(kTextIdx), "abcd!");
  // The delete at position 0 removes 7, whose id is 2@2, and leaves 8, whose id is 3@2; the last
  // check of this test looks that id up.
  EXPECT_EQ(state.lists[kListIdx].collect_values(), ints({8}));
  EXPECT_EQ(state.counters[kCounterIdx], 2.5);
  EXPECT_EQ(*state.maps[kMapIdx].get("x"), KelmValue(std::int64_t(1)));
  EXPECT_EQ(state.frontiers(), log.frontiers());
  // Counted per call and not per change: the second batch holds three changes but adds one direct
  // import and one event batch.
  EXPECT_EQ(state.direct_imports, 2u);
  EXPECT_EQ(state.event_batches, 2u);
  // Two characters from ab, two from cd and one from the exclamation mark, each applied once.
  EXPECT_EQ(state.applied_atoms[kTextIdx], 5u);
  // The list element's id carries the lamport its change got in the op log.
  EXPECT_EQ(state.lists[kListIdx].get_id(0)->lamport, *log.dag().lamport_of({2, 3}));
}

TEST(DirectImport, MergeFollowsOnlyTheBranchTheStateLacks) {
  OpLog log;
  ContainerDirectState state;
  ASSERT_TRUE(*import_then_apply(log, state, {map_change({1, 0}, {}, 3)}));
  // The last argument of map_change is the first value written, so k gets 10 and then 11. The
  // merge names both 2@1 and 1@2 as deps.
  std::vector<Change> batch = {map_change({2, 0}, at(1, 2), 2, 10), change_of({3, 0}, Frontiers{{1, 2}, {2, 1}}, {{kMapIdx, map_set("m", 5)}})};
  ASSERT_TRUE(log.import_changes(batch));
  // The vector holds exclusive ends, so an end of 3 for peer 1 is the same version as at(1, 2).
  // The walk back from the merge must stop at 2@1, which the state holds, and collect only peer
  // 2's change.
  auto items = import_changes_after_frontiers(log, at(1, 2), VersionVector{{1, 3}});
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  // The change of peer 2 has to come first because the merge depends on it.
  EXPECT_EQ((*items)[0].change.change().id, (ID{2, 0}));
  EXPECT_EQ((*items)[1].change.change().id, (ID{3, 0}));
  auto applied = try_apply_directly(log, state, at(1, 2), false);
  ASSERT_TRUE(applied && *applied);
  EXPECT_EQ(*state.maps[kMapIdx].get("k"), KelmValue(std::int64_t(11)));
  EXPECT_EQ(*state.maps[kMapIdx].get("m"), KelmValue(std::int64_t(5)));
  EXPECT_EQ(state.event_batches, 1u);  // only the first import asked for events
}

TEST(DirectImport, PartlyHeldChangeAppliesOnlyItsNewTail) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({change_of({1, 0}, {}, {{kTextIdx, text_insert("hello world", 0)}})}));
  // The state got "hello" (0..4@1) another way.
  ContainerDirectState state;
  // The state is filled by hand, without the log, so its version has to be set by hand as well.
  ASSERT_TRUE(state.apply_state_op(StateOp{kTextIdx, StateInsertText{"hello", 5, 0}, ID{1, 0}, 0}));
  state.version = at(1, 4);
  auto items = import_changes_after_frontiers(log, at(1, 4), VersionVector{{1, 5}});
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  // The text covers counters 0 to 10 and the state holds 0 to 4, so applying begins at 5. The
  // change starts at counter 0, so counter and offset coincide here.
  EXPECT_EQ((*items)[0].start, 5);
  // Refusals have to come from this check, before anything is written; the apply step below
  // returns no status.
  auto direct = import_check_ops_direct(state, *items);
  ASSERT_TRUE(direct && *direct);
  import_apply_ops_direct(state, *items);
  // Applying the whole change again at position 0 would give hello worldhello.
  EXPECT_EQ(state.text(kTextIdx), "hello world");
}

TEST(DirectImport, OrdinaryPathWhenTheConditionsFail) {
  struct Case {
    const char* name;
    std::function<void(OpLog&, ContainerDirectState&)> setup;  // after 0..2@1 is applied
    std::vector<Change> batch;
  };
  auto style = std::make_shared<StyleOp>(StyleOp{0, 1, InternalString("bold"), KelmValue(true), 0});
  // Each case makes the attempt return false for a reason of its own. The fork has no deps and so
  // does not build on 2@1, and the list case inserts at position 4 of a list in which the state
  // has no elements.
  const Case cases[] = {
      {"state checked out at an older version", [](OpLog&, ContainerDirectState& s) { s.version = at(1, 1); },
       {map_change({1, 3}, at(1, 2), 1)}},
      {"a fork from the previous head", nullptr, {map_change({2, 0}, {}, 1)}},
      {"movable-list ops", nullptr,
       {change_of({1, 3}, at(1, 2), {{kMovableIdx, list_insert(ints({1, 2}), 0)}, {kMovableIdx, ListMove{0, IdLp{1, 3}, 1}}})}},
      {"a style start", nullptr, {change_of({1, 3}, at(1, 2), {{kTextIdx, StyleStart{style}}})}},
      {"a tree op", nullptr,
       {change_of({1, 3}, at(1, 2), {{kTreeIdx, TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{1, 3}, std::nullopt, {0x80}})}}})}},
      {"a list insert past the end", nullptr, {change_of({1, 3}, at(1, 2), {{kListIdx, list_insert(ints({1}), 4)}})}},
      {"an open rollback scope", [](OpLog& log, ContainerDirectState&) { log.begin_scope(); }, {map_change({1, 3}, at(1, 2), 1)}},
  };
  for (const auto& c : cases) {
    OpLog log;
    ContainerDirectState state;
    ASSERT_TRUE(*import_then_apply(log, state, {map_change({1, 0}, {}, 3)}));
    if (c.setup) c.setup(log, state);
    // Read after the setup, because the first case moves the version back on purpose; a refused
    // attempt must leave it as it was.
    Frontiers state_version = state.version;
    auto applied = import_then_apply(log, state, c.batch);
    ASSERT_TRUE(applied) << c.name << ": " << applied.error().to_string();
    // A refusal is a plain false and not an error: the batch is in the log and the ordinary path
    // can still bring the state up to date.
    EXPECT_FALSE(*applied) << c.name;
    EXPECT_EQ(state.direct_imports, 1u) << c.name;
    EXPECT_EQ(state.version, state_version) << c.name;
    // The first import wrote 0, 1 and 2 to k. Had a map change on top of 2@1 been written
    // directly, k would now be 0.
    EXPECT_EQ(*state.maps[kMapIdx].get("k"), KelmValue(std::int64_t(2))) << c.name;
  }
}

TEST(DirectImport, TrimmedHistoryTakesTheOrdinaryPath) {
  OpLog log;
  // The graph is only handed out as const, so the cast is needed to place a shallow start in it
  // without importing anything. Ends are exclusive, so counters 0 to 4 of peer 1 count as trimmed.
  const_cast<ChangeDag&>(log.dag()).set_shallow_start(at(1, 5), VersionVector{{1, 5}}, at(1, 4));
  ContainerDirectState state;
  // With the state at the log's own frontiers, a version mismatch cannot be what refuses the
  // attempt.
  state.version = log.frontiers();
  auto applied = try_apply_directly(log, state, log.frontiers(), true);
  ASSERT_TRUE(applied);
  EXPECT_FALSE(*applied);
}

TEST(DirectImport, TextThatIsNotUtf8IsTheImportsError) {
  OpLog log;
  ContainerDirectState state;
  ASSERT_TRUE(*import_then_apply(log, state, {map_change({1, 0}, {}, 1)}));
  // The byte 0xff occurs in no valid UTF-8 sequence, so the text cannot be decoded wherever it is
  // read.
  std::string bad = "a\xff";
  Change c = change_of({1, 1}, at(1, 0), {{kTextIdx, ListInsertText{TextSlice::from_text(bad), 2, 0}}});
  auto r = import_then_apply(log, state, {c});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Decode error: (text insert is not utf-8)");
  // Not even an empty text container was created, so the error came before the first write.
  EXPECT_TRUE(state.texts.empty());
  EXPECT_EQ(state.version, at(1, 0));
}

// A store that has recorded a block it could not parse holds history the state never got: the
// direct path reports that failure instead of writing a new change on top.
TEST(DirectImport, RecordedBlockFailureIsTheAttemptsError) {
  auto arena = std::make_shared<SimpleContainerTable>();
  ContainerIdx text = arena->register_container(ContainerID::root("script", ContainerType::text()));
  OpLog source{{}, arena};
  // The first change covers counters 0 to 2999 and the second 3000 to 5999. This is why the
  // unreadable block is asked for at 3000 and the later change starts at 6000 with dep 5999.
  ASSERT_TRUE(source.import_changes({change_of({1, 0}, {}, {{text, text_insert(std::string(3000, 'x'), 0)}}, 0),
                                     change_of({1, 3000}, at(1, 2999), {{text, text_insert(std::string(3000, 'y'), 0)}},
                                               10000)}));
  auto loaded = load_with_unreadable_block(source, ID{1, 3000});
  OpLog& log = *loaded;
  EXPECT_FALSE(log.store().get_change({1, 3000}));  // the parse fails and is recorded
  ASSERT_FALSE(log.store().check_block_failure());
  // An index counts only in the arena that issued it, so the container is registered again by its
  // id in the loaded log's arena.
  ContainerIdx script = log.store().arena()->register_container(ContainerID::root("script", ContainerType::text()));
  ContainerDirectState state;
  state.version = log.frontiers();
  const Frontiers before = log.frontiers();
  // This import succeeds even though its dep lies in the block that failed to parse; the failure
  // has to surface in the attempt that follows.
  ASSERT_TRUE(log.import_changes({change_of({1, 6000}, at(1, 5999), {{script, text_insert("z", 0)}}, 20000)}));
  auto applied = try_apply_directly(log, state, before, false);
  ASSERT_FALSE(applied) << "applied: " << *applied;
  // Searching backwards from position 0 tests for a prefix, which leaves the parser's own wording
  // at the end open.
  EXPECT_EQ(applied.error().to_string().rfind("Decode error: (cannot parse change block 3000@1: ", 0), 0u)
      << applied.error().to_string();
  EXPECT_TRUE(state.texts.empty());
  EXPECT_EQ(state.version, before);
}

TEST(DirectImport, CollectionStopsAfterAHundredThousandChanges) {
  OpLog log;
  std::vector<Change> batch;
  // Timestamps far apart keep every change its own.
  for (Counter i = 0; i <= 100000; ++i) batch.push_back(map_change({1, i}, i ? at(1, i - 1) : Frontiers(), 1, 0, i * 2000));
  ASSERT_TRUE(log.import_changes(std::move(batch)));
  EXPECT_FALSE(import_changes_after_frontiers(log, {}, {}));
  // Holding 0@1 leaves exactly 100000 changes to collect, which is still allowed.
  EXPECT_TRUE(import_changes_after_frontiers(log, at(1, 0), VersionVector{{1, 1}}));
}

#if GTEST_HAS_DEATH_TEST
// The apply step runs only after the check passed: what it still meets is a broken invariant.
TEST(DirectImportDeathTest, ApplyingWhatTheCheckRefusesStops) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({change_of({1, 0}, {}, {{kMovableIdx, list_insert(ints({1}), 0)}, {kTextIdx, text_insert("ab", 0)},
                                                         {kListIdx, list_insert(ints({1}), 3)}})}));
  ChangeRef ref = *log.store().get_change({1, 0});
  ContainerDirectState state;
  // Built by hand and passed without the check, so the apply step meets an op kind it must never
  // be given.
  Op move{0, kMovableIdx, ListMove{0, IdLp{1, 0}, 1}};
  Op bad_text{1, kTextIdx, ListInsertText{TextSlice::from_text("a\xff"), 2, 0}};
  // Each death statement runs in a child process, so the state here stays empty for the next one.
  EXPECT_DEATH(direct_apply_op(state, ref, move), "internal error: entered unreachable code: is_direct_op only keeps direct ops");
  EXPECT_DEATH(direct_apply_op(state, ref, bad_text), "validated UTF-8 before apply_ops");
  // The third op inserts at position 3 of a list that is empty in this state.
  EXPECT_DEATH(direct_apply_op(state, ref, ref.change().ops[2]), "direct apply was bounds-checked before any write");
}
#endif

}  // namespace
}  // namespace kelm::direct_import_test
