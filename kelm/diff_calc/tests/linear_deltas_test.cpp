// The list and text calculators in Linear mode, on ops made by hand: each op's own delta composed
// onto the ones before it, read in the order every sequence diff reads in; and the movable list's
// table of what the ops did to each element.
#include <gtest/gtest.h>

#include <cstring>

#include "diff_exact.hpp"
#include "kelm/diff_calc/container_calculator.hpp"
#include "kelm/diff_calc/delta_order.hpp"
#include "kelm/diff_calc/sequence_diffs.hpp"

namespace kelm::linear_deltas_test {
namespace {

// The container type is part of the index, and the index is all that linear_diff hands to
// new_container_calculator, so it alone picks the list or the text calculator.
const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 0);
const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 1);

// Needs at least one op, since the change takes its starting counter from the first one. That
// counter is read before ops is moved away.
Change change_of(PeerID peer, Lamport lamport, std::vector<Op> ops) {
  Change c;
  c.id = ID{peer, ops.front().counter};
  c.lamport = lamport;
  c.ops = std::move(ops);
  return c;
}

// One op takes one counter per value: after list_insert(0, ..., {a, a}) the next op of that peer
// is at counter 2.
Op list_insert(Counter counter, std::uint32_t pos, std::vector<KelmValue> values) {
  auto arena = std::make_shared<ValueArena>(std::move(values));
  auto n = static_cast<std::uint32_t>(arena->size());
  return Op{counter, kList, ListInsert{ValueSlice::range(arena, 0, n), pos}};
}

// The target id is the same for every delete, whatever it removes, so the expected diffs rest on
// position and signed length alone. A negative length runs backwards from pos: -2 at 5 covers 4
// and 5.
Op remove(ContainerIdx idx, Counter counter, std::int32_t pos, std::int32_t signed_len) {
  return Op{counter, idx, ListDelete{CompactDeleteSpan{ID{9, 0}, pos, signed_len}}};
}

// The byte count is passed as the length, which equals the number of characters only for ASCII
// text.
Op text_insert(Counter counter, std::uint32_t pos, std::string_view text) {
  return Op{counter, kText, ListInsertText{TextSlice::from_text(text), static_cast<std::uint32_t>(text.size()), pos}};
}

// Positions run from start up to but not including end: 1 to 2 over "abc" marks "b" alone.
Op style_start(Counter counter, std::uint32_t start, std::uint32_t end) {
  return Op{counter, kText, StyleStart{std::make_shared<StyleOp>(StyleOp{start, end, InternalString("bold"), KelmValue(true), 0})}};
}

// Carries no range or key of its own, so its counter must directly follow that of its start: a
// start at 3 is closed by an end at 4.
Op style_end(Counter counter) { return Op{counter, kText, StyleEnd{}}; }

// Feeds the changes in order to a fresh calculator started in Linear mode and takes its diff.
base::Result<std::pair<RawDiff, CalcMode>, KelmError> linear_diff(ContainerIdx idx, const OpLog& log,
                                                                  const std::vector<Change>& changes) {
  ContainerCalculator calc = new_container_calculator(idx);
  const VersionVector none;
  WF_TRY_VOID(start_tracking(calc, log, none, CalcMode::Linear, TrackingContext{}));
  for (const Change& c : changes) {
    // Each op goes in with its change, which gives it its Lamport time: the op at counter 2 of a
    // change that starts at counter 0 and Lamport time 0 reads as 1L2.
    for (const Op& op : c.ops) WF_TRY_VOID(apply_change(calc, log, SlicedOp::whole(c, op), &none));
  }
  // Both versions given below are empty, so the resulting diff can come only from the deltas
  // gathered by the apply_change calls above.
  const Frontiers nothing;
  std::unordered_set<ContainerID> brought;
  std::unordered_map<ContainerID, std::uint32_t> depths;
  NewContainerContext ctx{brought, depths, 0, nullptr};
  return calculate_diff(calc, log, DiffCalcVersionInfo{none, none, nothing, nothing, none}, ctx, nullptr);
}

struct Case {
  const char* name;
  std::vector<Change> changes;
  const char* diff;  // the exact form of the diff, or a part of the error's text
};

// Every case's diff in Linear mode, in its exact form.
template <class Diff>
void expect_linear_diffs(ContainerIdx idx, const std::vector<Case>& cases) {
  // Stays empty: the ops reach the calculator only through apply_change, so a mark's start that
  // was not fed there cannot be found in the log either.
  const OpLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto diff = linear_diff(idx, log, c.changes);
    // The case does not say whether it expects an error; the outcome decides how its text is read.
    // A diff that fails unexpectedly is therefore reported with the error's own text.
    if (!diff) {
      EXPECT_NE(diff.error().to_string().find(c.diff), std::string::npos) << diff.error().to_string();
      continue;
    }
    // Without this check a case could pass on a diff calculated in another mode.
    EXPECT_EQ(diff->second, CalcMode::Linear);
    EXPECT_EQ(test::exact(std::get<Diff>(diff->first.value)), c.diff);
  }
}

TEST(ListCalculator, LinearModeComposesEachOpsDelta) {
  const KelmValue a = KelmValue::string("a"), b = KelmValue::string("b");
  // In the last case "b" lands at 3, then the delete covers old element 2, "b" and old element 3.
  // The insert cancels out and two old elements go: "r2 d2".
  expect_linear_diffs<ListRawDiff>(kList, {
      {"insert [a, b] at 0, then delete 1 at 1: the insert of a alone, with the first op's id",
       {change_of(1, 0, {list_insert(0, 0, {a, b})}), change_of(1, 2, {remove(kList, 2, 1, 1)})},
       "i0@1L0[String(KelmStringValue(\"a\")),] "},
      {"a delete of signed length -2 at 5 removes 4 and 5", {change_of(1, 0, {remove(kList, 0, 5, -2)})}, "r4 d2 "},
      {"an insert inside an earlier one splits it", {change_of(1, 0, {list_insert(0, 0, {a, a}), list_insert(2, 1, {b})})},
       "i0@1L0[String(KelmStringValue(\"a\")),] i2@1L2[String(KelmStringValue(\"b\")),] i1@1L1[String(KelmStringValue(\"a\")),] "},
      {"deletes beside an insert join", {change_of(1, 0, {list_insert(0, 3, {b}), remove(kList, 1, 2, 3)})}, "r2 d2 "},
  });
}

// The text's own content at `from` is known only by position: "x" stands for a character there.
TEST(RichtextCalculator, LinearModeComposesEachOpsDelta) {
  // In the first case "P" goes before the old character, the delete at 1 takes that character, and
  // "Q" lands behind "P". In the last case the end at counter 9 does not directly follow the start
  // at 3, and an error comes back instead of a pair.
  expect_linear_diffs<ChunkDelta>(kText, {
      {"an insert where a deleted character stood reads after the delete, on either side of it",
       {change_of(1, 0, {text_insert(0, 0, "P"), remove(kText, 1, 1, 1), text_insert(2, 1, "Q")})},
       "d1 i0@1L0'P' i2@1L2'Q' "},
      {"the same inserts made after the delete", {change_of(1, 0, {remove(kText, 0, 0, 1), text_insert(1, 0, "PQ")})},
       "d1 i1@1L1'PQ' "},
      {"a delete inside an earlier insert splits it", {change_of(1, 0, {text_insert(0, 0, "abc"), remove(kText, 3, 1, 1)})},
       "i0@1L0'a' i2@1L2'c' "},
      {"a mark's start at its start, its end after the character at its end",
       {change_of(1, 0, {text_insert(0, 0, "abc"), style_start(3, 1, 2), style_end(4)})},
       "i0@1L0'a' s(bold@3/1=Bool(true)) i1@1L1'b' e(bold@3/1=Bool(true)) i2@1L2'c' "},
      {"a mark's end whose start exists nowhere", {change_of(1, 0, {style_end(5)})}, "Unhandled checkout case"},
      {"a mark's end after another mark's start",
       {change_of(1, 0, {text_insert(0, 0, "abc"), style_start(3, 0, 1)}), change_of(1, 9, {style_end(9)})},
       "assertion `left == right` failed"},
  });
}

TEST(SequenceDiffs, ReadInOneOrderWhicheverOrderTheyWereBuiltIn) {
  auto chunk = [](const char* text, Counter counter) {
    return ChunkValue::text(TextChunk::make(TextSlice::from_text(text).buffer, 0, static_cast<std::uint32_t>(std::strlen(text)),
                                            IdFull{1, static_cast<Lamport>(counter), counter}));
  };
  // The delete of 1 lies between "P" and "Q" but reads before both, while the inserts keep their
  // own order. The closing retain of 4 is dropped, as nothing follows it.
  TextDeltaInOrder text;
  text.retain(2);
  text.insert(chunk("P", 0));
  text.remove(1);
  text.insert(chunk("Q", 5));
  text.retain(1);
  text.remove(2);
  text.retain(4);
  EXPECT_EQ(test::exact(text.take()), "r2 d1 i0@1L0'P' i5@1L5'Q' r1 d2 ");
  // The deletes of 1 and 2 meet once the second insert is moved ahead of them and become "d3".
  // Unlike the text builder, put_in_order keeps the closing retain.
  ListRawDiff list{ListRawItem::insert({KelmValue(1)}, IdFull{1, 0, 0}), ListRawItem::remove(1),
                   ListRawItem::insert({KelmValue(2)}, IdFull{2, 0, 0}), ListRawItem::remove(2), ListRawItem::retain(3)};
  put_in_order(list);
  // A list's inserts go before its deletes at one position.
  EXPECT_EQ(test::exact(list), "i0@1L0[I64(1),] i0@2L0[I64(2),] d3 r3 ");
}

// Ops on elements 0@1 and 1@1 (two values inserted at Lamport time 0), arriving in either order.
TEST(MovableListCalculator, ElementChangesKeepTheLatestOpByIdLp) {
  const ContainerIdx list = ContainerIdx::from_parts(ContainerType::movable_list(), 2);
  const IdLp first{1, 0};
  // Every op here has counter 0; which one wins is decided by the peer and Lamport time in the
  // IdFull beside it.
  auto move = [&](PeerID peer, Lamport lamport) {
    return std::pair(Op{0, list, ListMove{0, first, 1}}, IdFull{peer, lamport, 0});
  };
  auto set = [&](PeerID peer, Lamport lamport, int value) {
    return std::pair(Op{0, list, ListSet{std::make_shared<SetListOp>(SetListOp{first, KelmValue(value)})}},
                     IdFull{peer, lamport, 0});
  };
  struct Case {
    const char* name;
    std::vector<std::pair<Op, IdFull>> ops;
    // The ids of the ops that last placed the element and last gave it its value. They are tracked
    // apart, so a move leaves value_id at the insert's id and a set leaves pos there.
    IdLp pos, value_id;
    int value;
  };
  // Lamport time is compared before peer: the set by peer 1 at 9 beats the one by peer 2 at 4, and
  // the peer decides only between the two moves at 7.
  const Case cases[] = {
      {"two moves at one Lamport time: the larger peer", {move(2, 7), move(3, 7)}, IdLp{3, 7}, first, 0},
      {"the same, the other way round", {move(3, 7), move(2, 7)}, IdLp{3, 7}, first, 0},
      {"a later set wins over an earlier one that arrives after it", {set(1, 9, 5), set(2, 4, 6)}, first, IdLp{1, 9}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementChanges elements;
    auto arena = std::make_shared<ValueArena>(std::vector<KelmValue>{KelmValue(0), KelmValue(1)});
    // This one op makes two entries, keyed by Lamport times 0 and 1. It has to be recorded first,
    // as the moves and sets below refer to its first element.
    record_element_change(elements, Op{0, list, ListInsert{ValueSlice::range(arena, 0, 2), 0}}, IdFull{1, 0, 0});
    for (const auto& [op, id] : c.ops) record_element_change(elements, op, id);
    // Moves and sets update the entry of their element and add none.
    ASSERT_EQ(elements.size(), 2u);
    const ElementChange& e = elements.at(CompactIdLp::make(1, 0));
    EXPECT_EQ(e.pos, c.pos);
    EXPECT_EQ(e.value_id, c.value_id);
    EXPECT_EQ(e.value, KelmValue(c.value));
    // An insert counts as a value change too, so both flags hold even where only moves followed.
    EXPECT_TRUE(e.value_changed && e.inserted);
    EXPECT_EQ(elements.at(CompactIdLp::make(1, 1)).value, KelmValue(1));
  }
}

}  // namespace
}  // namespace kelm::linear_deltas_test
