/*
 * Checks op slicing, merging and size estimates, then the same ideas one level up on whole
 * changes. Small builders feed one another: ints makes consecutive values, insert_op and map_op
 * wrap payloads into ops, and change_of bundles ops under an id. The builders do not reconcile
 * counters, so a test has to pass an id, op counters and positions that fit together, or break the
 * fit on purpose. Expected values are mostly written out by hand, while the search test compares
 * against a plain partition over change ends.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "kelm/change/change.hpp"

namespace kelm::change_algebra_test {
namespace {

const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 1);
// Differs from kList in its number alone, so a refused merge between them shows that the container
// is compared.
const ContainerIdx kList2 = ContainerIdx::from_parts(ContainerType::list(), 2);
const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 3);
const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 4);

std::vector<KelmValue> ints(int from, int n) {
  std::vector<KelmValue> v;
  for (int i = 0; i < n; ++i) v.push_back(KelmValue(std::int64_t(from + i)));
  return v;
}

Op insert_op(Counter counter, ContainerIdx c, int first_value, int n, std::uint32_t pos) {
  return Op{counter, c, ListInsert{make_list_insert_slice(ints(first_value, n)), pos}};
}

Op map_op(Counter counter, const char* key) {
  return Op{counter, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString(key), KelmValue(std::int64_t(1))})}};
}

Change change_of(ID id, Lamport lamport, Frontiers deps, std::vector<Op> ops, std::int64_t ts = 0) {
  Change c;
  c.id = id;
  c.lamport = lamport;
  c.deps = std::move(deps);
  c.timestamp = ts;
  c.ops = std::move(ops);
  return c;
}

TEST(ValueSlice, FormsByCount) {
  EXPECT_TRUE(make_list_insert_slice(ints(0, 1)).is_single());
  ValueSlice empty = make_list_insert_slice({});
  EXPECT_FALSE(empty.is_single());
  EXPECT_EQ(empty.len(), 0u);
  ValueSlice three = make_list_insert_slice(ints(0, 3));
  EXPECT_EQ(three.start(), 0u);
  EXPECT_EQ(three.end(), 3u);
}

TEST(ValueSlice, MergeCopiesWhenArenaIsShared) {
  ValueSlice a = make_list_insert_slice(ints(0, 2));
  ValueSlice keep = a;  // a second holder of a's arena
  ValueSlice b = make_list_insert_slice(ints(10, 2));
  // Holding the old arena also keeps its address from being reused, so the inequality below means
  // a real copy.
  auto old_arena = a.arena();
  a.merge(b);
  EXPECT_NE(a.arena(), old_arena);
  EXPECT_GE(a.arena()->capacity(), 4u);
  EXPECT_EQ(a.values(), (std::vector<KelmValue>{KelmValue(std::int64_t(0)), KelmValue(std::int64_t(1)), KelmValue(std::int64_t(10)),
                                                KelmValue(std::int64_t(11))}));
  ValueSlice sole = make_list_insert_slice(ints(0, 2));
  auto sole_arena = sole.arena();
  // The handle must go before merging: with two holders the slice would copy. The raw pointer
  // taken next identifies the arena without counting as a holder.
  sole_arena.reset();
  const ValueArena* before = sole.arena().get();
  sole.merge(b);
  EXPECT_EQ(sole.arena().get(), before);  // appended in place
  EXPECT_EQ(sole.len(), 4u);
}

TEST(OpSlice, InsertRange) {
  Op op = insert_op(10, kList, 0, 5, 0);
  Op cut = op_slice(op, 2, 4);
  EXPECT_EQ(cut.counter, 12);
  const auto& ins = std::get<ListInsert>(cut.content);
  EXPECT_EQ(ins.pos, 2u);
  EXPECT_EQ(ins.slice.values(), ints(2, 2));
}

TEST(OpSlice, TextCutsAtScalars) {
  // The scalars take 1, 2, 3 and 1 bytes, so atoms [1, 3) are bytes 1 to 6 and the position moves
  // from 7 to 8.
  Op op{0, kText, ListInsertText{TextSlice::from_text("aé☃b"), 4, 7}};
  Op mid = op_slice(op, 1, 3);
  const auto& t = std::get<ListInsertText>(mid.content);
  EXPECT_EQ(t.slice.bytes(), "é☃");
  EXPECT_EQ(t.unicode_len, 2u);
  EXPECT_EQ(t.pos, 8u);
}

TEST(OpSlice, DeleteSpans) {
  // Four forward deletes take ids 10 to 13 at position 3, so the middle two start at id 11 with
  // the position unchanged.
  Op fwd{0, kList, ListDelete{{ID{2, 10}, 3, 4}}};
  EXPECT_EQ(std::get<ListDelete>(op_slice(fwd, 1, 3).content).span, (CompactDeleteSpan{ID{2, 11}, 3, 2}));
  // Backwards, id 13 goes first at position 9 and id 10 last at 6. The middle two are ids 12 and
  // 11 at positions 8 and 7, stored as the lower id with the higher position.
  Op back{0, kList, ListDelete{{ID{2, 10}, 9, -4}}};
  EXPECT_EQ(std::get<ListDelete>(op_slice(back, 1, 3).content).span, (CompactDeleteSpan{ID{2, 11}, 8, -2}));
}

struct MergeCase {
  const char* name;
  Op second;
  bool merges;
};

TEST(PushOpMerging, InsertMergeTable) {
  // The first op covers counters 10 to 12 and positions 0 to 2, so only counter 13 at position 3
  // in kList continues it. Each refused row breaks one of these.
  const MergeCase cases[] = {
      {"continues", insert_op(13, kList, 3, 2, 3), true},
      {"counter gap", insert_op(14, kList, 3, 2, 3), false},
      {"position gap", insert_op(13, kList, 3, 2, 4), false},
      {"other container", insert_op(13, kList2, 3, 2, 3), false},
  };
  for (const auto& c : cases) {
    std::vector<Op> ops;
    // Built anew for each case, as the in-place append needs the first op's arena to have a single
    // holder.
    push_op_merging(ops, insert_op(10, kList, 0, 3, 0));
    EXPECT_EQ(push_op_merging(ops, Op(c.second)), c.merges) << c.name;
    EXPECT_EQ(ops.size(), c.merges ? 1u : 2u) << c.name;
    if (c.merges) EXPECT_EQ(std::get<ListInsert>(ops[0].content).slice.values(), ints(0, 5)) << c.name;
  }
}

TEST(PushOpMerging, MapsAndDeletes) {
  std::vector<Op> ops;
  push_op_merging(ops, map_op(0, "a"));
  // Counter and container fit and even the key is equal, so the refusal comes from the kind: map
  // ops are not list contents.
  EXPECT_FALSE(push_op_merging(ops, map_op(1, "a")));
  EXPECT_EQ(ops.size(), 2u);

  std::vector<Op> dels;  // backspacing: each delete one to the left
  push_op_merging(dels, Op{0, kList, ListDelete{{ID{5, 9}, 9, 1}}});
  // Both lengths are 1, so the falling position alone marks the direction; the result keeps the
  // first position and the lower id.
  EXPECT_TRUE(push_op_merging(dels, Op{1, kList, ListDelete{{ID{5, 8}, 8, 1}}}));
  EXPECT_EQ(std::get<ListDelete>(dels[0].content).span, (CompactDeleteSpan{ID{5, 8}, 9, -2}));
  std::vector<Op> fwd;  // forward delete at one position
  push_op_merging(fwd, Op{0, kList, ListDelete{{ID{5, 3}, 3, 1}}});
  EXPECT_TRUE(push_op_merging(fwd, Op{1, kList, ListDelete{{ID{5, 4}, 3, 2}}}));
  EXPECT_EQ(std::get<ListDelete>(fwd[0].content).span, (CompactDeleteSpan{ID{5, 3}, 3, 3}));
}

TEST(ChangeSlice, DepsAndCounters) {
  Change c = change_of({7, 10}, 20, Frontiers::from_id({3, 1}), {insert_op(10, kList, 0, 5, 0)});
  Change whole = change_slice(c, 0, atom_len(c));
  EXPECT_TRUE(changes_equal(whole, c));
  // Cutting off the first atom moves counter and lamport by one, and the outer dependency gives
  // way to the change's own previous atom, counter 10.
  Change tail = change_slice(c, 1, atom_len(c));
  EXPECT_EQ(tail.id, (ID{7, 11}));
  EXPECT_EQ(tail.lamport, 21u);
  EXPECT_EQ(tail.deps, Frontiers::from_id({7, 10}));
}

TEST(ChangeSlice, ManyOpsUseTheSearch) {
  std::vector<Op> ops;
  // One atom per op makes atom offsets and op indexes equal: [5, 9) is four ops, and the
  // dependency is counter 4.
  for (int i = 0; i < 12; ++i) ops.push_back(map_op(i, "k"));
  Change c = change_of({1, 0}, 0, {}, ops);
  Change mid = change_slice(c, 5, 9);
  ASSERT_EQ(mid.ops.size(), 4u);
  EXPECT_EQ(mid.ops.front().counter, 5);
  EXPECT_EQ(mid.deps, Frontiers::from_id({1, 4}));
}

// A block's changes: one with no op (it ends where it starts) and a gap in the counters. For
// every counter the search by starts finds what a search on each change's end finds.
TEST(FirstChangeEndingAfter, MatchesTheSearchOnEnds) {
  const std::vector<Change> changes = {
      change_of({1, 0}, 0, {}, {insert_op(0, kList, 0, 5, 0)}),
      change_of({1, 5}, 5, {}, {}),
      change_of({1, 5}, 5, {}, {insert_op(5, kList, 5, 3, 5)}),
      change_of({1, 10}, 10, {}, {insert_op(10, kList, 8, 2, 8)}),
  };
  // The range covers a counter before the first change, the gap at 8 and 9, and 12 and 13, where
  // no change is left that ends later. At 5 both the first and the empty change have ended, so the
  // answer is index 2.
  for (Counter counter = -1; counter <= 13; ++counter) {
    auto by_end = std::partition_point(changes.begin(), changes.end(), [&](const Change& c) { return c.ctr_end() <= counter; });
    EXPECT_EQ(first_change_ending_after(changes, counter) - changes.begin(), by_end - changes.begin()) << counter;
  }
  const std::vector<Change> none;
  EXPECT_TRUE(first_change_ending_after(none, 3) == none.end());
}

TEST(ChangeCanMergeRight, RuleTable) {
  Change last = change_of({1, 0}, 0, {}, {map_op(0, "a")}, 100);
  auto next = [](std::int64_t ts, Frontiers deps) {
    return change_of({1, 1}, 1, std::move(deps), {map_op(1, "b")}, ts);
  };
  auto own = Frontiers::from_id({1, 0});
  struct Case { const char* name; Change next; std::int64_t interval; bool merges; };
  const Case cases[] = {
      {"difference equals interval", next(110, own), 10, true},
      {"difference above interval", next(111, own), 10, false},
      {"earlier timestamp", next(50, own), 0, true},
      {"empty deps", next(100, {}), 10, false},
      {"two deps", next(100, Frontiers{ID{1, 0}, ID{2, 0}}), 10, false},
      {"dep on other peer", next(100, Frontiers::from_id({2, 0})), 10, false},
      {"extreme timestamps", next(INT64_MAX, own), 10, false},
  };
  for (const auto& c : cases) EXPECT_EQ(change_can_merge_right(last, c.next, c.interval), c.merges) << c.name;
  Change with_msg = next(100, own);
  with_msg.commit_msg = std::make_shared<std::string>("m");
  EXPECT_FALSE(change_can_merge_right(last, with_msg, 10));
  Change last_msg = last;
  last_msg.commit_msg = std::make_shared<std::string>("m");
  EXPECT_TRUE(change_can_merge_right(last_msg, with_msg, 10));
  // The true difference does not fit in 64 signed bits; a wrapped subtraction would yield -1 and
  // pass for an earlier timestamp, which merges.
  Change far_past = last;
  far_past.timestamp = INT64_MIN;
  EXPECT_FALSE(change_can_merge_right(far_past, next(INT64_MAX, own), INT64_MAX - 1));
}

TEST(Estimates, ContentAndPendingSizes) {
  auto tree = TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Delete, TreeID{1, 2}, {}, {}})};
  EXPECT_EQ(op_content_estimated_size(tree), 72u);
  EXPECT_EQ(op_content_estimated_size(UnknownOp{0, std::make_shared<UnknownOpValue>()}), 48u);
  EXPECT_EQ(op_content_estimated_size(CounterOp{1.5}), 0u);
  auto set = ListSet{std::make_shared<SetListOp>(SetListOp{IdLp{1, 2}, KelmValue(std::int64_t(3))})};
  EXPECT_EQ(op_content_estimated_size(set), 56u);
  Change one_map = change_of({1, 0}, 0, {}, {map_op(0, "a")});
  EXPECT_EQ(pending_change_size(one_map), 207u);
}

TEST(ForEachOpContainer, TreeCreateAndMapDelete) {
  auto create = TreeOp{std::make_shared<TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{9, 4}, {}, {0x80}})};
  std::vector<ContainerID> seen;
  for_each_op_container(create, [&](const ContainerID& id) { seen.push_back(id); });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], ContainerID::normal(ID{9, 4}, ContainerType::map()));
  seen.clear();
  for_each_op_container(MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), std::nullopt})},
                        [&](const ContainerID& id) { seen.push_back(id); });
  EXPECT_TRUE(seen.empty());
}

#if GTEST_HAS_DEATH_TEST
// EXPECT_DEATH runs the call in a child process and matches its error output against a regular
// expression, hence the escaped parentheses.
TEST(ChangeAlgebraDeathTest, BrokenPreconditionsStop) {
  Op op = insert_op(10, kList, 0, 5, 0);
  EXPECT_DEATH(op_slice(op, 5, 3), "3 should be greater than 5");
  EXPECT_DEATH(op_slice(op, 0, 6), "assertion failed: to <= self.atom_len\\(\\)");
  // Called on the content directly, since op_slice would stop earlier on the atom length of 1.
  EXPECT_DEATH(op_content_slice(map_op(0, "k").content, 0, 2), "assertion failed: from == 0 && to == 1");
  Change c = change_of({7, 10}, 20, {}, {op});
  EXPECT_DEATH(change_slice(c, 2, 2), "assertion failed: from < to");
  EXPECT_DEATH(change_slice(c, 0, 6), "assertion failed: to <= self.atom_len\\(\\)");
}
#endif

}  // namespace
}  // namespace kelm::change_algebra_test
