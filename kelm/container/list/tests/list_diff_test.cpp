/*
 * Checks how a raw diff is tested against a list, applied, converted to a delta and undone. Where
 * a diff is rolled back, the calls keep one order: the check, then the rollback record taken from
 * the unchanged list, then the apply, and last the rollback, which consumes the record. Fixed
 * cases pin positions, messages and grouping with their exact numbers, and a random run compares
 * values and ids before and after.
 */
#include "kelm/container/list/list_diff.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelm::list_diff_test {
namespace {

KelmValue str(const char* s) { return KelmValue::string(s); }
IdFull id(Counter c) { return IdFull{1, static_cast<Lamport>(c), c}; }

ListState abcd() {
  ListState s;
  s.insert_many(0, {str("a"), str("b"), str("c"), str("d")}, id(0));
  return s;
}

TEST(ListDiff, ApplyAndRollBack) {
  ListState s = abcd();
  // Retain passes a and b, x goes in at 2, and the removal then takes c, which x has pushed to 3.
  ListRawDiff diff = {ListRawItem::retain(2), ListRawItem::insert({str("x")}, IdFull{2, 9, 0}), ListRawItem::remove(1)};
  ASSERT_TRUE(list_state_check_diff(s, diff).ok());
  ListRollback record = list_state_record_rollback(s, diff);
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].kind, ListRollbackEntry::Kind::Remove);
  EXPECT_EQ(record[0].pos, 2u);
  EXPECT_EQ(record[1].kind, ListRollbackEntry::Kind::Restore);
  EXPECT_EQ(record[1].pos, 3u);
  EXPECT_EQ(record[1].elements[0].id, id(2));
  ListDelta delta = list_state_apply_diff_and_convert(s, diff);
  EXPECT_EQ(s.get_value(), KelmValue::list({str("a"), str("b"), str("x"), str("d")}));
  EXPECT_EQ(delta.items().size(), 2u);  // retain 2, then the insert that also deletes 1
  // The recorded positions only fit when undone from the last entry: c returns at 3, giving a b x
  // c d, and then x leaves 2. The other way round would end in a b d c.
  list_state_apply_rollback(s, std::move(record));
  EXPECT_EQ(s.get_value(), KelmValue::list({str("a"), str("b"), str("c"), str("d")}));
  EXPECT_EQ(s.get_id(2), id(2));
}

TEST(ListDiff, ChecksRefuseDiffsThatDoNotFit) {
  struct Row {
    std::size_t len;
    ListRawDiff diff;
    std::string message;
  };
  // The second row shows that the length is counted as the diff runs: five elements plus y make
  // six, the position is 4 + 1 = 5, and deleting 2 would reach 7.
  const Row rows[] = {
      {4, {ListRawItem::retain(5)}, "list diff retains 5 items but state only has 4"},
      {5, {ListRawItem::retain(4), ListRawItem::insert({str("y")}, id(50)), ListRawItem::remove(2)},
       "list diff deletes 2 at 5 but state only has 6"},
      {1, {ListRawItem::retain(1), ListRawItem::remove(1)}, "list diff deletes 1 at 1 but state only has 1"},
  };
  for (const Row& r : rows) {
    ListState s;
    for (std::size_t i = 0; i < r.len; ++i) s.insert(i, str("v"), id(static_cast<Counter>(i)));
    auto result = list_state_check_diff(s, r.diff);
    ASSERT_FALSE(result.ok());
    std::string text = result.error().to_string();
    EXPECT_EQ(text.rfind("Unknown Error (" + r.message + " at ", 0), 0u) << text;
    EXPECT_EQ(s.len(), r.len);
  }
  EXPECT_TRUE(list_state_check_diff(ListState(), {}).ok());
}

TEST(ListDiff, ConversionGroupsEightAndLocalDeletesRunBothWays) {
  std::vector<KelmValue> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(KelmValue(std::int64_t{i}));
  ListState s;
  ListDelta delta = list_state_apply_diff_and_convert(s, {ListRawItem::insert(twenty, id(0))});
  auto items = delta.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].value.length(), 8u);
  EXPECT_EQ(items[2].value.length(), 4u);
  EXPECT_EQ(list_state_to_diff(ListState()).is_empty(), true);
  list_state_local_delete(s, 4, -3);  // removes 2, 3, 4
  EXPECT_EQ(s.get(2)->v, KelmValue(std::int64_t{5}));
  // The list now starts 0, 1, 5, 6, so positions 4 to 6 hold the values 7, 8 and 9, and 10 moves
  // up to 4.
  list_state_local_delete(s, 4, 3);  // removes 4, 5, 6 of what is left
  EXPECT_EQ(s.len(), 14u);
  EXPECT_EQ(s.get(4)->v, KelmValue(std::int64_t{10}));
}

// Random diffs: apply then roll back restores the exact prior state, ids included.
TEST(ListDiff, RollbackRestoresTheExactPriorState) {
  std::mt19937 rng(11);
  ListState s;
  Counter next = 0;
  for (int round = 0; round < 300; ++round) {
    ListRawDiff diff;
    // p is the position and len the length in the half-applied list, so len - p elements are still
    // ahead and each retain or removal stays within them.
    std::uint64_t p = 0, len = s.len();
    for (int k = 0, n = static_cast<int>(rng() % 4); k < n; ++k) {
      int kind = static_cast<int>(rng() % 3);
      if (kind == 0 && p < len) {
        std::uint64_t r = 1 + rng() % (len - p);
        diff.push_back(ListRawItem::retain(r));
        p += r;
      } else if (kind == 1 && p < len) {
        std::uint64_t d = 1 + rng() % (len - p);
        diff.push_back(ListRawItem::remove(d));
        len -= d;
      } else {
        std::vector<KelmValue> vals(1 + rng() % 10, KelmValue(std::int64_t{round}));
        std::uint64_t c = vals.size();
        diff.push_back(ListRawItem::insert(std::move(vals), IdFull{2, static_cast<Lamport>(next), next}));
        // The counter runs on across rounds, so no two inserts start from the same id.
        next += static_cast<Counter>(c);
        p += c;
        len += c;
      }
    }
    ASSERT_TRUE(list_state_check_diff(s, diff).ok());
    std::vector<ListElem> before = list_state_collect_range(s, 0, s.len());
    ListRollback record = list_state_record_rollback(s, diff);
    list_state_apply_diff(s, diff);
    // About half the rounds keep their diff, so later rounds start from a changed list.
    if (rng() % 2) {
      list_state_apply_rollback(s, std::move(record));
      std::vector<ListElem> after = list_state_collect_range(s, 0, s.len());
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i].v, before[i].v);
        ASSERT_EQ(after[i].id, before[i].id);
      }
    }
  }
}

}  // namespace
}  // namespace kelm::list_diff_test
