/*
 * Builds records by hand and folds them, checking the joined span and items, the cases that end a
 * fold, the copying of shared records, and arithmetic at the counter limits. Since peer 1's span
 * [0, 3) ends with op 2, a record that continues it starts at 3 with {1, 2} as its only head; the
 * break cases vary parts of that.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kelm/oplog/change_range/change_range.hpp"

namespace kelm::change_range_test {
namespace {

ChangeRangeItemPtr item(std::optional<ID> key) { return std::make_shared<ChangeRangeItem>(ChangeRangeItem{key}); }

// from has to be the last op of the preceding record for a fold to join the two; this helper does
// not check that, so tests can also build records that do not fit.
std::shared_ptr<ChangeRange> range(PeerID peer, Counter start, Counter end, Frontiers from,
                                   std::vector<ChangeRangeItemPtr> items) {
  auto r = std::make_shared<ChangeRange>();
  r->peer = peer;
  r->counter = CounterSpan{start, end};
  r->from = std::move(from);
  for (auto& i : items) r->items.push_back(i);
  return r;
}

std::vector<std::optional<ID>> keys(const ChangeRange& r) {
  std::vector<std::optional<ID>> out;
  for (std::size_t i = 0; i < r.items.size(); ++i) out.push_back(r.items[i]->key);
  return out;
}

TEST(ChangeRangeTest, ThreeBatchesOfOnePeerFoldIntoOneRecord) {
  auto a = range(1, 0, 3, Frontiers(), {item(ID{1, 0})});
  // Only the first record sets extra, so 77 in the result shows that the fold keeps acc's value.
  a->extra = 77;
  auto b = range(1, 3, 5, Frontiers::from_id({1, 2}), {item(ID{1, 3})});
  auto c = range(1, 5, 9, Frontiers::from_id({1, 4}), {item(ID{1, 5}), item(ID{1, 7})});
  auto acc = fold_change_ranges(a, b);
  acc = fold_change_ranges(acc, c);
  ASSERT_TRUE(acc);
  EXPECT_EQ(acc->counter, (CounterSpan{0, 9}));
  EXPECT_EQ(acc->peer, 1u);
  EXPECT_EQ(acc->from, Frontiers());
  EXPECT_EQ(acc->extra, 77u);
  EXPECT_EQ(keys(*acc), (std::vector<std::optional<ID>>{ID{1, 0}, ID{1, 3}, ID{1, 5}, ID{1, 7}}));
}

TEST(ChangeRangeTest, SharedRecordIsCopiedBeforeItChanges) {
  auto a = range(1, 0, 3, Frontiers(), {item(ID{1, 0})});
  auto b = range(1, 3, 5, Frontiers::from_id({1, 2}), {item(ID{1, 3})});
  auto acc = fold_change_ranges(a, b);  // a is still held here
  ASSERT_TRUE(acc);
  EXPECT_NE(acc.get(), a.get());
  EXPECT_EQ(a->counter, (CounterSpan{0, 3}));
  EXPECT_EQ(a->items.size(), 1u);

  auto* unique = acc.get();
  auto c = range(1, 5, 6, Frontiers::from_id({1, 4}), {});
  // Moving matters: passing acc by copy would leave two holders during the call, and the fold
  // would then copy the record instead of extending it.
  acc = fold_change_ranges(std::move(acc), c);  // the only holder: changed in place
  EXPECT_EQ(acc.get(), unique);
  EXPECT_EQ(acc->counter, (CounterSpan{0, 6}));
}

struct BreakCase {
  const char* name;
  std::shared_ptr<ChangeRange> next;
};

TEST(ChangeRangeTest, BatchesThatDoNotContinueFoldToNothingAndStayNothing) {
  const std::vector<BreakCase> cases = {
      {"another peer", range(2, 3, 5, Frontiers::from_id({1, 2}), {})},
      {"from is not the last op", range(1, 3, 5, Frontiers::from_id({1, 1}), {})},
      {"from of another peer", range(1, 3, 5, Frontiers::from_id({2, 2}), {})},
      {"from with two heads", range(1, 3, 5, Frontiers{ID{1, 2}, ID{2, 0}}, {})},
      {"empty from", range(1, 3, 5, Frontiers(), {})},
      {"gap in counters", range(1, 4, 6, Frontiers::from_id({1, 2}), {})},
      {"no record", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = range(1, 0, 3, Frontiers(), {item(ID{1, 0})});
    auto acc = fold_change_ranges(a, c.next);
    EXPECT_FALSE(acc);
    // A later batch that would have continued the first cannot revive the fold.
    EXPECT_FALSE(fold_change_ranges(acc, range(1, 3, 5, Frontiers::from_id({1, 2}), {})));
  }
}

TEST(ChangeRangeTest, BoundaryItemRepeatedIsHeldOnce) {
  // items is the expected total: 2 + 1, less one when the keys on both sides of the seam are
  // present and equal. Two absent keys do not count as equal, so that case stays at 3.
  struct Case {
    const char* name;
    std::optional<ID> last_of_first;
    std::optional<ID> first_of_next;
    std::size_t items;
  };
  const std::vector<Case> cases = {
      {"same key", ID{1, 2}, ID{1, 2}, 2},
      {"different keys", ID{1, 2}, ID{1, 3}, 3},
      {"keys absent", std::nullopt, std::nullopt, 3},
      {"one key absent", ID{1, 2}, std::nullopt, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = range(1, 0, 3, Frontiers(), {item(ID{1, 0}), item(c.last_of_first)});
    auto b = range(1, 3, 5, Frontiers::from_id({1, 2}), {item(c.first_of_next)});
    auto acc = fold_change_ranges(a, b);
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->items.size(), c.items);
  }
}

TEST(ChangeRangeTest, LastCounterSaturates) {
  struct Case {
    CounterSpan span;
    Counter last;
  };
  // The empty span at INT32_MIN would give one below the minimum and is clamped. {-1, INT32_MAX}
  // has length 2147483648, too big for a signed 32-bit integer, yet -1 + 2147483648 - 1 =
  // 2147483646 comes out exact.
  const std::vector<Case> cases = {
      {{0, 3}, 2},
      {{5, 2}, 5},  // reversed: covers 3..5
      {{INT32_MIN, INT32_MIN}, INT32_MIN},
      {{INT32_MAX - 1, INT32_MAX}, INT32_MAX - 1},
      {{-1, INT32_MAX}, INT32_MAX - 1},
  };
  for (const auto& c : cases) {
    ChangeRange r;
    r.counter = c.span;
    EXPECT_EQ(r.last_counter(), c.last) << debug_string(c.span);
  }
}

TEST(ChangeRangeTest, ContinuationAtTheCounterLimit) {
  // The last op of [MAX - 2, MAX) is MAX - 1.
  auto a = range(9, INT32_MAX - 2, INT32_MAX, Frontiers(), {});
  // An empty record still continues the run: it starts where the first ends and its head is the
  // last op. The joined end stays at INT32_MAX.
  auto b = range(9, INT32_MAX, INT32_MAX, Frontiers::from_id({9, INT32_MAX - 1}), {});
  auto acc = fold_change_ranges(a, b);
  ASSERT_TRUE(acc);
  EXPECT_EQ(acc->counter, (CounterSpan{INT32_MAX - 2, INT32_MAX}));
}

}  // namespace
}  // namespace kelm::change_range_test
