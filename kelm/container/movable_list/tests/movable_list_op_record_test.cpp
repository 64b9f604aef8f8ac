/*
 * Checks op records against a list state, then walks the visible elements of a list that has an
 * invisible item. movable_list_check_op_record both judges a record and fills it in from the
 * state, so the tests read the record after the call. The walks take user indexes and a step of 1
 * or -1.
 */
#include "kelm/container/movable_list/movable_list_op_record.hpp"

#include <gtest/gtest.h>

namespace kelm::movable_list_op_record_test {
namespace {

KelmValue num(int i) { return KelmValue(std::int64_t{i}); }

TEST(MovableListOpRecord, RecordsAreCheckedAndCompletedFromTheState) {
  MovableListState s;
  s.apply_local_insert(0, {num(0), num(1), num(2)}, IdFull{1, 0, 0});
  using Kind = MovableListOpRecord::Kind;

  // The range is a start and a length: elements 1 and 2, whose ids the check adds.
  // deleted_range(2, 2) would need an element at index 3, and the list ends at 2.
  auto range = MovableListOpRecord::deleted_range(1, 2);
  EXPECT_TRUE(movable_list_check_op_record(s, range));
  EXPECT_EQ(range.ids.size(), 2u);
  EXPECT_TRUE(range.ids.count(CompactIdLp::make(1, 2)));
  auto too_long = MovableListOpRecord::deleted_range(2, 2);
  EXPECT_FALSE(movable_list_check_op_record(s, too_long));

  auto set = MovableListOpRecord::element_at(Kind::ElementAt, 1, {CompactIdLp::make(1, 1)});
  ASSERT_TRUE(movable_list_check_op_record(s, set));
  ASSERT_EQ(set.entries.size(), 1u);
  EXPECT_EQ(set.entries[0].value, num(1));
  EXPECT_EQ(set.entries[0].pos, (IdLp{1, 1}));
  // Index 1 holds element (1, 1), not (1, 2). A refused record must gain no entries.
  auto other = MovableListOpRecord::element_at(Kind::ElementAtTarget, 1, {CompactIdLp::make(1, 2)});
  EXPECT_FALSE(movable_list_check_op_record(s, other));
  EXPECT_TRUE(other.entries.empty());
  auto past = MovableListOpRecord::element_at(Kind::ElementAt, 3, {CompactIdLp::make(1, 2)});
  EXPECT_FALSE(movable_list_check_op_record(s, past));
  // A default record names nothing to compare with the state, and passes.
  MovableListOpRecord unchecked;
  EXPECT_TRUE(movable_list_check_op_record(s, unchecked));
}

}  // namespace
}  // namespace kelm::movable_list_op_record_test

namespace kelm::movable_list_op_record_test {
namespace {

TEST(MovableListWalks, VisibleElementsInBothDirections) {
  MovableListState s;
  s.apply_local_insert(0, {num(0), num(1), num(2), num(3)}, IdFull{1, 0, 0});
  // Element 1 moves to a new item after element 3, leaving its old item invisible.
  s.insert_item(4, IdFull{2, 9, 0});
  s.move(CompactIdLp::make(1, 1), IdLp{2, 9}, false);  // now 0, 2, 3, 1
  auto forward = s.elems(1, 1, 2);
  ASSERT_EQ(forward.size(), 2u);
  EXPECT_EQ(forward[0].value, num(2));
  EXPECT_EQ(forward[1].user_index, 2u);
  // The limit of 10 exceeds what is left, so the walk ends at the front with four views.
  auto backward = s.elems(3, -1, 10);
  ASSERT_EQ(backward.size(), 4u);
  EXPECT_EQ(backward[0].value, num(1));
  EXPECT_EQ(backward[3].value, num(0));
  EXPECT_EQ(backward[3].user_index, 0u);

  std::unordered_set<CompactIdLp, CompactIdLpHash> ids;
  std::size_t count = 0;
  s.elem_ids(0, 1, 3, ids, count);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ids.size(), 3u);

  std::unordered_set<CompactIdLp, CompactIdLpHash> exclude{CompactIdLp::make(1, 2)};
  // The visible order is 0, 2, 3, 1. Element 2 is excluded, so the views are 0 and 3, and next is
  // user index 3, where element 1 still waits; the walk is therefore not exhausted.
  auto n = s.neighbours(0, 1, exclude);
  ASSERT_EQ(n.views.size(), 2u);
  EXPECT_EQ(n.views[0].value, num(0));
  EXPECT_EQ(n.views[1].value, num(3));
  EXPECT_EQ(n.next, 3);
  EXPECT_FALSE(n.exhausted);
  // Starts just outside either end, -1 and 4, yield nothing, even when the step points back into
  // the list.
  EXPECT_TRUE(s.neighbours(-1, 1, {}).exhausted);
  EXPECT_TRUE(s.neighbours(4, -1, {}).exhausted);
  EXPECT_TRUE(s.neighbours(4, -1, {}).views.empty());
}

}  // namespace
}  // namespace kelm::movable_list_op_record_test
