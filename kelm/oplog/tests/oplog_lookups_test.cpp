/*
 * Checks four kinds of op-log query against hand-worked answers: the lamport of a change's last
 * op, whether frontiers lie within a version, whether two ops carry the same content, and which
 * style start belongs to an end anchor. The lamport and style tests import a tiny history into an
 * OpLog and query its store. The op comparisons need no log, just ops from the small builders and
 * container tables that turn an index into an identity. In the table-driven tests a row holds the
 * inputs and the expected answer, so a new case is one more row.
 */
#include "kelm/oplog/oplog_lookups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelm/oplog/tests/random_history.hpp"

namespace kelm::oplog_lookups_test {
namespace {

using namespace kelm::testing;

TEST(LastOpLamport, FoldOverStoredAndMissingIds) {
  OpLog log;
  // 0..3@1 at lamport 0: a list insert of three then a map set (last op at counter 3).
  ASSERT_TRUE(log.import_changes({change_with_ops({1, 0}, {}, {list_op(0, 3), map_op(3, 1)})}));
  // 0..1@2 on top: lamport 4, one op of two atoms.
  ASSERT_TRUE(log.import_changes({change_with_ops({2, 0}, Frontiers::from_id({1, 3}), {list_op(0, 2)})}));
  const ChangeStore& store = log.store();
  struct Row {
    Lamport running;
    std::vector<ID> ids;
    Lamport expected;
  };
  // An id stands for the change that holds it, and the value taken is the lamport at which that
  // change's last op starts. So 1@0 gives 3, from the map set at counter 3, and 2@1 gives 4 rather
  // than 5, because the two-atom insert starts at 4. The fold keeps the larger of this and the
  // running value, so 9 survives 2@0. An unknown id yields the maximum lamport, which a later
  // known id cannot lower.
  for (const Row& row : std::vector<Row>{
           {0, {}, 0},
           {7, {}, 7},
           {0, {{1, 0}}, 3},
           {0, {{1, 2}, {2, 1}}, 4},
           {9, {{2, 0}}, 9},
           {0, {{1, 1}, {5, 0}}, 0xFFFFFFFFu},
           {0, {{5, 0}, {2, 0}}, 0xFFFFFFFFu},
       }) {
    EXPECT_EQ(max_last_op_lamport_fold(store, row.running, row.ids), row.expected);
  }
  EXPECT_EQ(last_op_lamport(store, {2, 1}), 4u);
  // Peer 2 has counters 0 and 1, so 2@2 is one past the end. The single lookup reports the miss as
  // nullopt, where the fold turns it into the maximum.
  EXPECT_EQ(last_op_lamport(store, {2, 2}), std::nullopt);
}

TEST(FrontiersInclusion, Table) {
  const Frontiers none;
  const Frontiers one = Frontiers::from_id({1, 4});
  const Frontiers two{ID{1, 4}, ID{2, 0}};
  struct Row {
    Frontiers f, other;
    bool subset;
  };
  // Ids are matched exactly, without a look at history: 1@3 precedes 1@4 on the same peer, yet it
  // is no subset of frontiers that hold 1@4.
  for (const Row& row : std::vector<Row>{
           {none, none, true},
           {none, two, true},
           {one, none, false},
           {one, one, true},
           {one, two, true},
           {two, one, false},
           {Frontiers::from_id({1, 3}), two, false},
       }) {
    EXPECT_EQ(frontiers_subset_of_frontiers(row.f, row.other), row.subset) << debug_string(row.f);
    // With frontiers as the version, this entry point has to agree with the subset test; the
    // second table hands it a compact vector instead.
    EXPECT_EQ(frontiers_included_in_vv_any_form(row.f, row.other), row.subset);
  }
  struct VvRow {
    Frontiers f;
    VersionVector vv;
    bool included;
  };
  // A version vector holds exclusive ends, so 1@4 needs an entry of at least 5 for peer 1, and an
  // entry of 4 leaves it out. Counter -1 lies below the end 5 and still does not count as
  // included, so a bare "counter < end" test would fail the last row.
  for (const VvRow& row : std::vector<VvRow>{
           {none, {}, true},
           {one, {}, false},
           {one, {{1, 5}}, true},
           {one, {{1, 4}}, false},
           {two, {{1, 5}, {2, 1}}, true},
           {two, {{1, 5}}, false},
           {Frontiers::from_id({1, -1}), {{1, 5}}, false},
       }) {
    EXPECT_EQ(frontiers_included_in_vv(row.f, row.vv), row.included) << debug_string(row.f);
    EXPECT_EQ(frontiers_included_in_vv_any_form(row.f, compact_vv_from_vv(row.vv)), row.included);
  }
}

// The sign of signed_len is the direction of the deletion and its magnitude the number of atoms.
// The defaults let a row vary one field at a time.
Op del(std::int32_t signed_len, std::int32_t pos = 3, ID start = {1, 2}) {
  return Op{0, kListIdx, ListDelete{CompactDeleteSpan{start, pos, signed_len}}};
}
Op map_value(KelmValue v) {
  return Op{0, kMapIdx, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), std::move(v)})}};
}
// A missing value marks the key's deletion, which has to stay distinct from setting a
// default-constructed KelmValue.
Op map_delete() { return Op{0, kMapIdx, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), std::nullopt})}}; }
Op unknown(std::int32_t prop, std::uint8_t data, std::uint8_t value_kind = 0) {
  return Op{0, kMapIdx,
            UnknownOp{prop, std::make_shared<UnknownOpValue>(UnknownOpValue{value_kind, {data}, std::nullopt, std::nullopt})}};
}
Op style(std::uint32_t start, std::uint32_t end, KelmValue v) {
  return Op{0, kTextIdx, StyleStart{std::make_shared<StyleOp>(StyleOp{start, end, InternalString("bold"), std::move(v), 1})}};
}

TEST(OpEqAcrossArenas, ContentsTable) {
  SimpleContainerTable arena;
  // NaN is unequal to itself under ==, so the NaN row fails if counters are compared with plain
  // ==.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    Op a, b;
    bool exact, lenient;
  };
  // Lenient mode relaxes two things in these rows: an I64 matches a Double of the same number (3
  // and 3.0, not 3 and 3.5), also inside a style start, and the data of unknown ops is ignored
  // while prop and value kind agree. A single-atom delete covers the same atom in either
  // direction, so del(1) equals del(-1); from two atoms on, direction matters.
  for (const Row& row : std::vector<Row>{
           {"forward and backward single delete", del(1), del(-1), true, true},
           {"two-atom deletes in opposite directions", del(2), del(-2), false, false},
           {"deletes at other positions", del(1, 3), del(1, 4), false, false},
           {"deletes of other starts", del(1, 3, {1, 2}), del(1, 3, {1, 3}), false, false},
           {"map sets of one value", map_value(KelmValue(3)), map_value(KelmValue(3)), true, true},
           {"I64 and Double of one number", map_value(KelmValue(3)), map_value(KelmValue(3.0)), false, true},
           {"I64 and Double of other numbers", map_value(KelmValue(3)), map_value(KelmValue(3.5)), false, false},
           {"a deletion and a set", map_delete(), map_value(KelmValue()), false, false},
           {"two deletions", map_delete(), map_delete(), true, true},
           {"counters", counter_op(0, 2.5), counter_op(0, 2.5), true, true},
           {"NaN counters", counter_op(0, nan), counter_op(0, nan), true, true},
           {"other counters", counter_op(0, 1), counter_op(0, 2), false, false},
           {"unknown ops with other data", unknown(4, 1), unknown(4, 2), false, true},
           {"unknown ops of other props", unknown(4, 1), unknown(5, 1), false, false},
           {"unknown ops whose values are of other kinds", unknown(4, 1, 2), unknown(4, 1, 3), false, false},
           {"style starts", style(0, 4, KelmValue(true)), style(0, 4, KelmValue(true)), true, true},
           {"style starts of other ranges", style(0, 4, KelmValue(true)), style(0, 5, KelmValue(true)), false, false},
           {"style starts with numbers of two kinds", style(0, 4, KelmValue(1)), style(0, 4, KelmValue(1.0)), false, true},
           {"style ends", Op{0, kTextIdx, StyleEnd{}}, Op{0, kTextIdx, StyleEnd{}}, true, true},
           {"texts", text_op(0, "héllo"), text_op(0, "héllo"), true, true},
           {"other texts", text_op(0, "hello"), text_op(0, "hellp"), false, false},
           {"list inserts", list_op(0, 3), list_op(0, 3), true, true},
           {"list inserts of other lengths", list_op(0, 3), list_op(0, 2), false, false},
           {"other kinds of content", map_op(0, 1), counter_op(0, 1), false, false},
       }) {
    EXPECT_EQ(op_eq_across_arenas(OpArenas{&arena, &arena}, false, row.a, row.b), row.exact) << row.name;
    EXPECT_EQ(op_eq_across_arenas(OpArenas{&arena, &arena}, true, row.a, row.b), row.lenient) << row.name;
  }
}

TEST(OpEqAcrossArenas, ContainersByIdentityAcrossArenas) {
  const ContainerID text = ContainerID::root("t", ContainerType::text());
  const ContainerID list = ContainerID::root("l", ContainerType::list());
  // Registering the list first gives the text index 1 in mine but 0 in theirs, so the two ops can
  // match only through their ContainerID.
  SimpleContainerTable mine, theirs;
  ContainerIdx my_list = mine.register_container(list);
  ContainerIdx my_text = mine.register_container(text);
  ContainerIdx their_text = theirs.register_container(text);
  ASSERT_FALSE(my_text == their_text);
  Op a = text_op(0, "ab");
  Op b = text_op(0, "ab");
  a.container = my_text;
  b.container = their_text;
  EXPECT_TRUE(op_eq_across_arenas(OpArenas{&mine, &theirs}, false, a, b));
  // One arena compares the indexes themselves.
  EXPECT_FALSE(op_eq_across_arenas(OpArenas{&mine, &mine}, false, a, b));
  // my_list has the same index as the text of theirs but carries the list type, so a lookup by
  // bare index would find the text and call the ops equal.
  b.container = my_list;
  EXPECT_FALSE(op_eq_across_arenas(OpArenas{&mine, &theirs}, false, a, b));  // index 0 of theirs is the text
  // Indexes neither arena knows name no container on either side: equal.
  a.container = ContainerIdx::from_parts(ContainerType::text(), 40);
  b.container = ContainerIdx::from_parts(ContainerType::text(), 41);
  EXPECT_TRUE(op_eq_across_arenas(OpArenas{&mine, &theirs}, false, a, b));
}

TEST(StyleStartForEndAnchor, FromTheStoreOrTheTrimmedHistory) {
  OpLog log;
  // The text takes counters 0 and 1, which puts the start at 2 and its end at 3. The pairing rests
  // on this adjacency: the start is the op one counter before the end anchor.
  Op start = style(0, 2, KelmValue(true));
  start.counter = 2;
  auto stored_ok = log.import_changes({change_with_ops({1, 0}, {}, {text_op(0, "ab"), start, Op{3, kTextIdx, StyleEnd{}}})});
  ASSERT_TRUE(stored_ok) << stored_ok.error().to_string();
  int asked = 0;
  // The fallback for a start the store does not hold; null means it has none either. Counting the
  // calls proves the order: for 1@3 the store answers and asked stays 0.
  StyleStartLookup cache = [&](ID id, ContainerIdx container) -> std::shared_ptr<const StyleOp> {
    ++asked;
    EXPECT_EQ(container, kTextIdx);
    if (id == ID{7, 4}) return std::make_shared<StyleOp>(StyleOp{1, 2, InternalString("link"), KelmValue::string("x"), 2});
    return nullptr;
  };
  auto stored = style_start_for_end_anchor(log.store(), {1, 3}, kTextIdx, cache);
  EXPECT_EQ(stored->key, InternalString("bold"));
  EXPECT_EQ(stored->info, 1);
  EXPECT_EQ(asked, 0);
  // The log has no ops of peer 7, so the end anchor 7@5 makes the lookup ask the fallback for 7@4.
  auto kept = style_start_for_end_anchor(log.store(), {7, 5}, kTextIdx, cache);
  EXPECT_EQ(kept->key, InternalString("link"));
  EXPECT_EQ(asked, 1);
#if GTEST_HAS_DEATH_TEST
  // Before 1@1 comes an atom of the text insert, not a style start. Before 8@1 comes an id that
  // neither the store nor the fallback knows. Each must end the process with its own message, and
  // both statements run in a child process, so asked does not change here.
  EXPECT_DEATH(style_start_for_end_anchor(log.store(), {1, 1}, kTextIdx, cache), "internal error: entered unreachable code");
  EXPECT_DEATH(style_start_for_end_anchor(log.store(), {8, 1}, kTextIdx, cache), "called `Option::unwrap\\(\\)` on a `None` value");
#endif
}

}  // namespace
}  // namespace kelm::oplog_lookups_test
