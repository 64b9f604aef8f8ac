#include "kelm/container/movable_list/movable_list_op_record.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

KelmValue num(int i) { return KelmValue(std::int64_t{i}); }

TEST(MovableListOpRecord, RecordsAreCheckedAndCompletedFromTheState) {
  MovableListState s;
  s.apply_local_insert(0, {num(0), num(1), num(2)}, IdFull{1, 0, 0});
  using Kind = MovableListOpRecord::Kind;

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
  auto other = MovableListOpRecord::element_at(Kind::ElementAtTarget, 1, {CompactIdLp::make(1, 2)});
  EXPECT_FALSE(movable_list_check_op_record(s, other));
  EXPECT_TRUE(other.entries.empty());
  auto past = MovableListOpRecord::element_at(Kind::ElementAt, 3, {CompactIdLp::make(1, 2)});
  EXPECT_FALSE(movable_list_check_op_record(s, past));
  MovableListOpRecord unchecked;
  EXPECT_TRUE(movable_list_check_op_record(s, unchecked));
}

}  // namespace
}  // namespace kelm
