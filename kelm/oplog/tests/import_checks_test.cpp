/*
 * Covers the checks an import makes before it trusts a batch: comparing ops counter by counter,
 * comparing a change with what is already stored, judging whether an op depends on order, and
 * summing up a whole batch. A difference between ops becomes a used-id error from
 * check_known_overlap, which has to read the same whether the stored side is a store or a plain
 * run of changes. The batch summary takes the same ordering switch as the test for a single op and
 * also looks at changes the log still holds as pending.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/change_builder.hpp"

namespace kelm::import_checks_test {
namespace {

using namespace kelm::test;

// The range includes from and excludes to. The counter is compared only when a conflict is
// expected.
struct CompareCase {
  const char* name;
  Change stored;
  Change incoming;
  Counter from, to;
  bool conflict;
  Counter counter;
};

TEST(CompareOps, FirstDifferingCounter) {
  Change text = change_of({1, 0}, {}, {{kTextIdx, text_insert("hello", 0)}});
  // Both texts share hel at counters 0 to 2, so the first difference is at counter 3.
  Change text_other = change_of({1, 0}, {}, {{kTextIdx, text_insert("help!", 0)}});
  // The same atoms split differently into ops.
  Change text_split = change_of({1, 0}, {}, {{kTextIdx, text_insert("he", 0)}, {kTextIdx, text_insert("llo", 2)}});
  Change fwd = change_of({1, 0}, {}, {{kListIdx, ListDelete{{ID{2, 3}, 4, 1}}}});
  // With a single element removed, the sign of the length changes nothing about the result, so
  // this has to equal the forward delete. A length of -2 removes two elements and has to differ.
  Change back = change_of({1, 0}, {}, {{kListIdx, ListDelete{{ID{2, 3}, 4, -1}}}});
  Change back2 = change_of({1, 0}, {}, {{kListIdx, ListDelete{{ID{2, 3}, 4, -2}}}});
  // NaN is unequal to itself in a floating-point comparison, so a plain one would report a
  // conflict for the same op received twice.
  Change nan = change_of({1, 0}, {}, {{kCounterIdx, CounterOp{std::nan("")}}});
  Change other_container = change_of({1, 0}, {}, {{kListIdx, list_insert({KelmValue(std::int64_t(1))}, 0)}});
  Change other_container2 = change_of({1, 0}, {}, {{ContainerIdx::from_parts(ContainerType::list(), 9), list_insert({KelmValue(std::int64_t(1))}, 0)}});
  // In the case with range 3 to 3 all values differ, but an empty range compares nothing. In the
  // last case the incoming change ends after counter 3, so counter 4, the first one it lacks, is
  // the conflict.
  const CompareCase cases[] = {
      {"same ops", map_change({1, 0}, {}, 8), map_change({1, 0}, {}, 8), 0, 8, false, 0},
      {"value differs at 5", map_change({1, 0}, {}, 8), change_of({1, 0}, {}, {{kMapIdx, map_set("k", 0)}, {kMapIdx, map_set("k", 1)},
       {kMapIdx, map_set("k", 2)}, {kMapIdx, map_set("k", 3)}, {kMapIdx, map_set("k", 4)}, {kMapIdx, map_set("k", 99)}}), 0, 6, true, 5},
      {"difference outside the range", map_change({1, 0}, {}, 8), map_change({1, 0}, {}, 8, 1), 3, 3, false, 0},
      {"text differs at its fourth char", text, text_other, 0, 5, true, 3},
      {"text compared from an inner counter", text, text_other, 1, 3, false, 0},
      {"same atoms in other ops", text, text_split, 0, 5, false, 0},
      {"one-element deletes in either direction", fwd, back, 0, 1, false, 0},
      {"delete lengths differ", back, back2, 0, 1, true, 0},
      {"NaN increments", nan, nan, 0, 1, false, 0},
      {"other container", other_container, other_container2, 0, 1, true, 0},
      {"incoming shorter than the range", map_change({1, 0}, {}, 8), map_change({1, 0}, {}, 4), 0, 8, true, 4},
  };
  for (const auto& c : cases) {
    OpComparison r = compare_ops(c.stored, c.incoming, c.from, c.to, {});
    EXPECT_EQ(r.conflict, c.conflict) << c.name;
    if (c.conflict) EXPECT_EQ(r.counter, c.counter) << c.name;
  }
}

TEST(CompareOps, ContainersCompareByIdentityAcrossArenas) {
  SimpleContainerTable mine, theirs;
  // Registering another list first shifts the index of cues, so one container has different
  // indices in the two arenas.
  mine.register_container(ContainerID::root("other", ContainerType::list()));
  ContainerIdx in_mine = mine.register_container(ContainerID::root("cues", ContainerType::list()));
  ContainerIdx in_theirs = theirs.register_container(ContainerID::root("cues", ContainerType::list()));
  ASSERT_NE(in_mine, in_theirs);
  Change a = change_of({1, 0}, {}, {{in_mine, list_insert({KelmValue(std::int64_t(1))}, 0)}});
  Change b = change_of({1, 0}, {}, {{in_theirs, list_insert({KelmValue(std::int64_t(1))}, 0)}});
  // The arena of the incoming change comes first and that of the stored one second, the reverse of
  // the order in which the changes are passed.
  EXPECT_FALSE(compare_ops(a, b, 0, 1, OpArenas{&theirs, &mine}).conflict);
  // Without arenas only the raw indices can be compared, and those differ.
  EXPECT_TRUE(compare_ops(a, b, 0, 1, {}).conflict);
}

// A store holding 0..4 and 5..9 of peer 1 in two changes (timestamps too far apart to merge).
ChangeStore two_change_store() {
  ChangeStore store;
  store.insert_change(map_change({1, 0}, {}, 5, 0, 0), true, false, nullptr);
  store.insert_change(map_change({1, 5}, at(1, 4), 5, 5, 100000), true, false, nullptr);
  return store;
}

TEST(CheckKnownOverlap, BothVariantsApplyOneRule) {
  ChangeStore store = two_change_store();
  // Asking for counter 7 must return the change that starts at 5; had the two merged, no case
  // could span a boundary between stored changes.
  ASSERT_EQ(store.get_change({1, 7})->change().id, (ID{1, 5}));
  std::vector<Change> run = {map_change({1, 0}, {}, 5, 0), map_change({1, 5}, at(1, 4), 5, 5)};
  Change other_op = map_change({1, 0}, {}, 10);
  // Each map set takes one counter, so op 7 is counter 7 and falls in the second stored change.
  std::get<MapOp>(other_op.ops[7].content) = std::get<MapOp>(map_set("k", -1));
  // The values match the stored ones from counter 3 on, and only the deps are wrong. A slice that
  // starts inside a stored change has to depend on the op just before it, here 2@1.
  Change other_deps = map_change({1, 3}, at(2, 0), 4, 3);
  struct Case {
    const char* name;
    Change incoming;
    Counter from, to;
    std::optional<ID> used;
  };
  const Case cases[] = {
      {"stored unchanged", map_change({1, 0}, {}, 10), 0, 10, std::nullopt},
      {"a slice spanning both stored changes", map_change({1, 3}, at(1, 2), 4, 3), 3, 7, std::nullopt},
      {"other op in the second stored change", other_op, 0, 10, ID{1, 7}},
      {"other deps name the first overlapping counter", other_deps, 3, 7, ID{1, 3}},
      {"a change starting where a stored one does, with other deps", map_change({1, 5}, at(2, 0), 2, 5), 5, 7, ID{1, 5}},
  };
  for (const auto& c : cases) {
    auto from_store = check_known_overlap(store, c.incoming, c.from, c.to, {});
    auto from_run = check_known_overlap(std::span<const Change>(run), c.incoming, c.from, c.to, {});
    // Both variants must agree on whether there is a conflict before their errors are compared.
    ASSERT_EQ(bool(from_store), !c.used) << c.name;
    ASSERT_EQ(bool(from_run), !c.used) << c.name;
    if (c.used) {
      EXPECT_EQ(from_store.error(), KelmError::used_op_id(*c.used)) << c.name;
      EXPECT_EQ(from_run.error(), KelmError::used_op_id(*c.used)) << c.name;
    }
  }
  auto r = check_known_overlap(store, other_op, 0, 10, {});
  EXPECT_EQ(r.error().to_string(),
            "Every op id should be unique. ID 7@1 has been used. You should use a new PeerID to edit the content. ");
}

// An empty parent stands for the root of the tree.
Op tree_op(Counter counter, TreeOpKind kind, std::optional<TreeID> parent) {
  return Op{counter, kTreeIdx, TreeOp{std::make_shared<TreeOpData>(TreeOpData{kind, TreeID{1, counter}, parent, {0x80}})}};
}

TEST(OrderSensitiveOps, ByModeAndContainer) {
  auto style = std::make_shared<StyleOp>(StyleOp{0, 1, InternalString("bold"), KelmValue(true), 0});
  struct Case {
    const char* name;
    Op op;
    // Without only_ordering, text and list inserts count as well; with it, only ops that rearrange
    // or overwrite existing content do.
    bool only_ordering, expected;
  };
  // A style start does not count but its end does, so a complete style is caught by its end. A
  // tree create counts only under a real node, since neither the root nor the deleted root can be
  // affected by another move, while a delete counts without a parent.
  const Case cases[] = {
      {"map set", Op{0, kMapIdx, map_set("k", 1)}, false, false},
      {"counter", Op{0, kCounterIdx, CounterOp{1}}, false, false},
      {"text insert, any op counts", Op{0, kTextIdx, text_insert("a", 0)}, false, true},
      {"list insert, any op counts", Op{0, kListIdx, list_insert({KelmValue(true)}, 0)}, false, true},
      {"text insert, ordering ops only", Op{0, kTextIdx, text_insert("a", 0)}, true, false},
      {"list insert, ordering ops only", Op{0, kListIdx, list_insert({KelmValue(true)}, 0)}, true, false},
      {"style start", Op{0, kTextIdx, StyleStart{style}}, true, false},
      {"style end", Op{0, kTextIdx, StyleEnd{}}, true, true},
      {"movable-list move", Op{0, kMovableIdx, ListMove{0, IdLp{1, 0}, 1}}, true, true},
      {"movable-list set", Op{0, kMovableIdx, ListSet{std::make_shared<SetListOp>(SetListOp{IdLp{1, 0}, KelmValue(true)})}}, true, true},
      {"movable-list insert", Op{0, kMovableIdx, list_insert({KelmValue(true)}, 0)}, true, false},
      {"tree create under the root", tree_op(0, TreeOpKind::Create, std::nullopt), true, false},
      {"tree move to the deleted root", tree_op(0, TreeOpKind::Move, kDeletedTreeRoot), true, false},
      {"tree create under a node", tree_op(0, TreeOpKind::Create, TreeID{2, 0}), true, true},
      {"tree delete", tree_op(0, TreeOpKind::Delete, std::nullopt), true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_order_sensitive_op(c.op, c.only_ordering), c.expected) << c.name;
}

TEST(AnalyseImportBatch, Summaries) {
  OpLog log;
  // The log now holds counters 0 to 2 of peer 1, which makes both changes of the first case fully
  // known.
  ASSERT_TRUE(log.import_changes({map_change({1, 0}, {}, 3)}));
  Change text = change_of({2, 0}, at(1, 2), {{kTextIdx, text_insert("ab", 0)}});
  struct Case {
    const char* name;
    std::vector<Change> batch;
    bool only_ordering;
    ImportBatchSummary expected;
  };
  // Expected values read in the order applicable, trimmed, order sensitive. The last case shows
  // that an op in the batch still counts as order sensitive while its dependency is missing.
  const Case cases[] = {
      {"all known", {map_change({1, 0}, {}, 3), map_change({1, 1}, at(1, 0), 2, 1)}, false, {false, false, false}},
      {"map only, applicable", {map_change({1, 3}, at(1, 2), 1)}, false, {true, false, false}},
      {"a text insert", {text}, false, {true, false, true}},
      {"a text insert, ordering ops only", {text}, true, {true, false, false}},
      {"missing dependency", {map_change({3, 0}, at(9, 0), 1)}, false, {false, false, false}},
      {"missing dependency with a text insert", {change_of({3, 0}, at(9, 0), {{kTextIdx, text_insert("a", 0)}})}, false,
       {false, false, true}},
  };
  for (const auto& c : cases) {
    auto r = analyse_import_batch(log, c.batch, c.only_ordering);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->has_applicable, c.expected.has_applicable) << c.name;
    EXPECT_EQ(r->depends_on_trimmed, c.expected.depends_on_trimmed) << c.name;
    EXPECT_EQ(r->order_sensitive, c.expected.order_sensitive) << c.name;
  }
}

TEST(AnalyseImportBatch, PendingChangesCountOnlyWhenSomethingIsApplicable) {
  OpLog log;
  // The dep 0@1 is not in the log, so this text insert waits as pending.
  ASSERT_TRUE(log.import_changes({change_of({2, 0}, at(1, 0), {{kTextIdx, text_insert("a", 0)}})}));
  ASSERT_FALSE(log.pending().empty());
  // This change waits for a dep as well and so can release nothing; the pending text insert must
  // not count yet.
  auto waiting_only = analyse_import_batch(log, std::vector<Change>{map_change({3, 0}, at(9, 9), 1)}, false);
  ASSERT_TRUE(waiting_only);
  EXPECT_FALSE(waiting_only->order_sensitive);
  auto releasing = analyse_import_batch(log, std::vector<Change>{map_change({1, 0}, {}, 1)}, false);
  ASSERT_TRUE(releasing);
  EXPECT_TRUE(releasing->has_applicable);
  // The batch sets only a map key, so the order-sensitive op is the pending text insert, which 0@1
  // allows to apply.
  EXPECT_TRUE(releasing->order_sensitive);
}

TEST(AnalyseImportBatch, TrimmedHistory) {
  OpLog log;
  // Nothing of peer 1 below 5 is held any more.
  const_cast<ChangeDag&>(log.dag()).set_shallow_start(at(1, 5), VersionVector{{1, 5}}, at(1, 4));
  struct Case {
    const char* name;
    Change change;
    bool trimmed;
  };
  // Empty deps mean a start from the beginning of history, which is now trimmed. A dep on an
  // unknown peer is merely missing and may still arrive, so it does not count as trimmed.
  const Case cases[] = {
      {"empty deps", map_change({2, 0}, {}, 1), true},
      {"a dep inside the trimmed part", map_change({2, 0}, at(1, 2), 1), true},
      {"a dep the graph does not hold", map_change({2, 0}, at(3, 0), 1), false},
  };
  for (const auto& c : cases) {
    auto r = analyse_import_batch(log, std::vector<Change>{c.change}, false);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->depends_on_trimmed, c.trimmed) << c.name;
    // A change that builds on trimmed history cannot be applied, so the two flags must not both be
    // set for it.
    if (c.trimmed) EXPECT_FALSE(r->has_applicable) << c.name;
  }
}

}  // namespace
}  // namespace kelm::import_checks_test
