/*
 * Applies inner diffs to small movable lists and checks the emitted events, the resulting values
 * and the items left behind. Most tests start from the list ebc() builds, hand
 * movable_list_apply_diff_and_convert a run of item deltas plus a map of element deltas, and
 * flatten the returned delta with describe(). The table test first puts each diff through
 * movable_list_check_diff, the step that refuses a diff the state cannot take. The last tests
 * cover local edits by item index and undoing an applied diff through the journal.
 */
#include "kelm/container/movable_list/movable_list_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "kelm/container/movable_list/movable_list_state_codec.hpp"

namespace kelm::movable_list_diff_test {
namespace {

KelmValue str(const char* s) { return KelmValue::string(s); }
// The element "E": an element takes the id of the insert that made it, here peer 1 at lamport 0.
const CompactIdLp kE = CompactIdLp::make(1, 0);

// [E, B, C], inserted locally by peer 1 at lamports 0, 1, 2.
MovableListState ebc() {
  MovableListState s;
  s.apply_local_insert(0, {str("E"), str("B"), str("C")}, IdFull{1, 0, 0});
  return s;
}

MovableListItemDelta retain(std::uint32_t n) { return {MovableListItemDelta::Kind::Retain, n, {}}; }
MovableListItemDelta del(std::uint32_t n) { return {MovableListItemDelta::Kind::Delete, n, {}}; }
MovableListItemDelta insert(IdFull id) { return {MovableListItemDelta::Kind::Insert, 0, {id}}; }

// Flattens a delta to short text, one word per delta item: "d1 r2 iEm" deletes one, retains two
// and inserts E as a move. A delete and an insert in the same item run together, so replacing a
// value reads "d1iX". Inserted values must be strings.
std::string describe(const MovableListDelta& d) {
  std::string out;
  for (const auto& item : d.items()) {
    if (!out.empty()) out += " ";
    if (item.is_retain()) {
      out += "r" + std::to_string(item.len);
      continue;
    }
    if (item.del) out += "d" + std::to_string(item.del);
    for (std::uint64_t i = 0; i < item.value.length(); ++i) out += "i" + std::string(item.value[i].as_string());
    if (item.attr.from_move) out += "m";
  }
  return out;
}

struct Case {
  const char* name;
  MovableListInnerDelta diff;
  DiffApplyMode mode;
  const char* events;
  std::vector<const char*> value;
};

TEST(MovableListDiff, MovesSetsAndDeletesByMode) {
  // Peer 2, lamport 10, counter 0. The element deltas below name this item by peer and lamport
  // alone, as IdLp{2, 10}.
  const IdFull new_item{2, 10, 0};
  // An element delta holds position, value, whether the value changed, and the value's id.
  // Dropping or keeping the old item gives the same events, since an item no element points at is
  // invisible. The "m" mark disappears once the move also changes the value. The older set has id
  // (peer 0, lamport 0) against the stored (peer 1, lamport 0): import keeps the stored value on
  // that tie of lamports, while checkout takes the older one. A position naming an absent item
  // leaves the element unplaced, hence "d1".
  const Case cases[] = {
      {"move dropping the old item", {{del(1), retain(2), insert(new_item)}, {{kE, {IdLp{2, 10}, {}, false, {}}}}},
       DiffApplyMode::Import, "d1 r2 iEm", {"B", "C", "E"}},
      {"move keeping the old item", {{retain(3), insert(new_item)}, {{kE, {IdLp{2, 10}, {}, false, {}}}}},
       DiffApplyMode::Import, "d1 r2 iEm", {"B", "C", "E"}},
      {"move with a changed value",
       {{del(1), retain(2), insert(new_item)}, {{kE, {IdLp{2, 10}, str("X"), true, IdLp{2, 10}}}}},
       DiffApplyMode::Import, "d1 r2 iX", {"B", "C", "X"}},
      {"older set in import", {{}, {{kE, {std::nullopt, str("X"), true, IdLp{0, 0}}}}}, DiffApplyMode::Import, "",
       {"E", "B", "C"}},
      {"older set in checkout", {{}, {{kE, {std::nullopt, str("X"), true, IdLp{0, 0}}}}}, DiffApplyMode::Checkout,
       "d1iX", {"X", "B", "C"}},
      {"equal value with a newer id", {{}, {{kE, {std::nullopt, str("E"), true, IdLp{5, 9}}}}},
       DiffApplyMode::Import, "", {"E", "B", "C"}},
      {"target item missing", {{}, {{kE, {IdLp{7, 70}, {}, false, {}}}}}, DiffApplyMode::Import, "d1",
       {"B", "C"}},
      {"deleted and not placed again", {{del(1)}, {}}, DiffApplyMode::Import, "d1", {"B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovableListState s = ebc();
    ASSERT_TRUE(movable_list_check_diff(s, c.diff).ok());
    EXPECT_EQ(describe(movable_list_apply_diff_and_convert(s, c.diff, c.mode)), c.events);
    KelmList expected;
    for (const char* v : c.value) expected.push_back(str(v));
    EXPECT_EQ(s.get_value(), KelmValue::list(expected));
  }
  // An equal value gives no event, yet its newer id must be stored, or a later set would be
  // compared with the outdated one. The table sees only events and values, so the id is checked
  // here.
  MovableListState s = ebc();
  movable_list_apply_diff_and_convert(s, {{}, {{kE, {std::nullopt, str("E"), true, IdLp{5, 9}}}}}, DiffApplyMode::Import);
  EXPECT_EQ(s.element(kE)->value_id, (IdLp{5, 9}));
}

// Both orders of import must end alike: the move at lamport 10 beats the one at lamport 5,
// whichever arrives first.
TEST(MovableListDiff, TheNewerOfTwoConcurrentMovesWins) {
  MovableListInnerDelta a{{retain(3), insert(IdFull{2, 10, 0})}, {{kE, {IdLp{2, 10}, {}, false, {}}}}};
  MovableListInnerDelta b{{retain(1), insert(IdFull{3, 5, 0})}, {{kE, {IdLp{3, 5}, {}, false, {}}}}};
  MovableListState ab = ebc(), ba = ebc();
  movable_list_apply_diff_and_convert(ab, a, DiffApplyMode::Import);
  movable_list_apply_diff_and_convert(ab, {{retain(1), insert(IdFull{3, 5, 0})}, b.elements}, DiffApplyMode::Import);
  movable_list_apply_diff_and_convert(ba, b, DiffApplyMode::Import);
  // The diff is the same move as a, but b's item already stands at index 1, so the end of the old
  // list is now four items in, not three. Both states hold the items E, b's, B, C, a's.
  movable_list_apply_diff_and_convert(ba, {{retain(4), insert(IdFull{2, 10, 0})}, a.elements}, DiffApplyMode::Import);
  EXPECT_EQ(ab.get_value(), ba.get_value());
  EXPECT_EQ(ab.element(kE)->pos, (IdLp{2, 10}));
  EXPECT_EQ(ba.element(kE)->pos, (IdLp{2, 10}));
  EXPECT_EQ(ab.item_len(), 5u);  // the losing and the old item stay, invisible
}

// Retains and deletes count invisible items too. After the first diff the items are old E
// (invisible), B, C, new E, so del(1) removes only the invisible one: no event, and four items
// become three.
TEST(MovableListDiff, InvisibleOnlyDeletesOutputNothing) {
  MovableListState s = ebc();
  movable_list_apply_diff_and_convert(s, {{retain(3), insert(IdFull{2, 10, 0})}, {{kE, {IdLp{2, 10}, {}, false, {}}}}},
                                      DiffApplyMode::Import);
  EXPECT_EQ(describe(movable_list_apply_diff_and_convert(s, {{del(1)}, {}}, DiffApplyMode::Import)), "");
  EXPECT_EQ(s.item_len(), 3u);
}

// A diff may stop short of the end, as retain(2) on four items does, but may not reach past it:
// retain(3) then del(2) would need a fifth item.
TEST(MovableListDiff, CheckRefusesDiffsThatDoNotFit) {
  MovableListState s;
  s.apply_local_insert(0, {str("a"), str("b"), str("c"), str("d")}, IdFull{1, 0, 0});
  const std::pair<MovableListInnerDelta, const char*> cases[] = {
      {{{retain(3), del(2)}, {}}, "movable list diff deletes 2 at 3 but state only has 4"},
      {{{retain(5)}, {}}, "movable list diff retains 5 items but state only has 4"},
  };
  for (const auto& [diff, text] : cases) {
    auto r = movable_list_check_diff(s, diff);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), KelmErrorKind::DecodeError);
    EXPECT_EQ(r.error().text(), text);
  }
  EXPECT_TRUE(movable_list_check_diff(s, {{retain(2)}, {}}).ok());
  // The state has no element (9, 9), and the delta brings a position without a value, so there is
  // nothing to create the element from.
  auto lacking = movable_list_check_diff(s, {{}, {{CompactIdLp::make(9, 9), {IdLp{9, 9}, {}, false, {}}}}});
  ASSERT_FALSE(lacking.ok());
  EXPECT_EQ(lacking.error().kind(), KelmErrorKind::Unknown);
  const std::string text(lacking.error().text());
  const std::string lead = "movable list diff lacks the value or position of an element absent from state at kelm/";
  // This check does not end the test on failure, so the start of the substr below is clamped to
  // the text's length; past the end it would throw std::out_of_range.
  EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
  // The place is the source file, its line and, where the compiler tells it, its column.
  const std::string place = text.substr(std::min(text.size(), lead.size()));
  // "file:line" has one colon and "file:line:column" two. In both shapes what follows the last
  // colon must be digits only.
  const std::size_t colons = static_cast<std::size_t>(std::count(place.begin(), place.end(), ':'));
  EXPECT_EQ(colons, KELM_CALLER_COLUMN == 0 ? 1u : 2u) << text;
  EXPECT_EQ(place.find_first_not_of("0123456789", place.rfind(':') + 1), std::string::npos) << text;
}

TEST(MovableListDiff, LocalDeletesAndMovesUseItemIndexes) {
  MovableListState s;
  s.apply_local_insert(0, {str("a"), str("b"), str("c"), str("d"), str("e"), str("f")}, IdFull{1, 0, 0});
  // A negative length deletes backwards from the index: items 5 and 4 go, which are "f" and "e".
  s.apply_local_delete(5, -2);
  EXPECT_EQ(s.get_value(), KelmValue::list({str("a"), str("b"), str("c"), str("d")}));
  // The target index counts after the old item is gone: without "b" the list is a, c, d, and index
  // 3 is its end.
  s.apply_local_move(1, CompactIdLp::make(1, 1), 3, IdFull{1, 9, 9});
  EXPECT_EQ(s.get_value(), KelmValue::list({str("a"), str("c"), str("d"), str("b")}));
  EXPECT_EQ(s.item_index(IdLp{1, 9}, ListIndexKind::IncludeDead), std::optional<std::uint32_t>(3));
  EXPECT_EQ(describe(movable_list_to_diff(s)), "iaicidib");
}

// Comparing encoded bytes also covers item ids, element positions and last-set ids, which
// get_value() would not show.
TEST(MovableListDiff, RollbackOfAnAppliedDiffRestoresTheStoredBytes) {
  MovableListState s = ebc();
  Bytes before;
  movable_list_state_encode(s, before);
  s.journal_start();
  movable_list_apply_diff_and_convert(
      s, {{del(1), retain(1), insert(IdFull{2, 10, 0})}, {{kE, {IdLp{2, 10}, str("X"), true, IdLp{2, 10}}}}},
      DiffApplyMode::Import);
  s.rollback(s.take_journal());
  Bytes after;
  movable_list_state_encode(s, after);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace kelm::movable_list_diff_test
