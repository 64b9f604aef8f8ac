/*
 * Checks the byte estimates of diffs: a fixed record plus whatever the diff holds outside it, such
 * as string buffers, root container names, styles and reserved tree items. Most cases build two
 * diffs that differ in one part and compare the difference, so costs common to both cancel out and
 * need not be spelled out. The small builders at the top supply those diffs, and the last test
 * sums a whole table.
 */
#include "kelm/event/diff_estimate.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kelm::diff_estimate_test {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

ContainerID cues() { return ContainerID::root("cues", ContainerType::map()); }
// A normal id carries no name, unlike the root id above with its four-byte "cues"; the expected
// differences of 4 below come from that.
ContainerID child() { return ContainerID::normal(7, 3, ContainerType::list()); }

KelmValue string_with_capacity(std::size_t len, std::size_t capacity) {
  std::string s(len, 'x');
  // reserve may round the capacity up, so tests read the real figure back through reserved()
  // instead of relying on the number requested.
  s.reserve(capacity);
  return KelmValue(KelmStringValue(std::move(s)));
}
std::uint64_t reserved(const KelmValue& string) { return string.string_value()->capacity(); }

ResolvedMapDelta map_delta(const KelmValue& text) {
  ResolvedMapDelta d;
  d["text"] = ResolvedMapValue{text, IdLp{1, 1}};
  // The map mixes a string, an absent value and a root child, so one delta takes the estimator
  // through several kinds of entry.
  d["gone"] = ResolvedMapValue{std::nullopt, IdLp{1, 2}};
  d["child"] = ResolvedMapValue{KelmValue::container(cues()), IdLp{1, 3}};
  return d;
}

ListDelta list_inserting(std::vector<KelmValue> values) {
  ListDelta d;
  d.append_retain(2);
  for (const auto& chunk : ListValues::chunk_values(values)) d.append_insert(chunk);
  return d;
}

TextDelta text_inserting(std::string text, TextMeta meta = {}) {
  TextDelta d;
  d.append_insert(StringSlice::owned(std::move(text)), meta);
  return d;
}

TEST(DiffEstimate, CounterAndUnknownAreTheirRecordAlone) {
  EXPECT_EQ(estimate(Diff::counter(2.5)), sizeof(Diff));
  EXPECT_EQ(estimate(Diff::counter(-1e300)), sizeof(Diff));
  EXPECT_EQ(estimate(Diff::unknown()), sizeof(Diff));
}

TEST(DiffEstimate, MapDiffsDifferByTheirStringsReservedCapacity) {
  const KelmValue short_text = string_with_capacity(2, 16), long_text = string_with_capacity(100, 300);
  const std::uint64_t a = estimate(Diff::map(map_delta(short_text)));
  const std::uint64_t b = estimate(Diff::map(map_delta(long_text)));
  ASSERT_GT(reserved(long_text), reserved(short_text));
  // Keys, ids and the other two entries are the same in both maps, which leaves the unused string
  // capacity as the difference, not the lengths 2 and 100.
  EXPECT_EQ(b - a, reserved(long_text) - reserved(short_text));
}

TEST(DiffEstimate, Saturates) {
  SizeEstimate e;
  // Starting 10 below the maximum, the 100-byte string alone would wrap the sum; the second add
  // then shows that a full total stays put.
  e.add(kMax - 10);
  add_diff_contents(e, Diff::map(map_delta(string_with_capacity(100, 100))));
  EXPECT_EQ(e.total(), kMax);
  add_diff_contents(e, Diff::text(text_inserting("more text")));
  EXPECT_EQ(e.total(), kMax);
}

// Two diffs that differ in one held part differ in estimate by exactly that part's share.
TEST(DiffEstimate, HeldPartsAddTheirShare) {
  TextMeta bold;
  bold.styles.emplace("bold", KelmValue(true));
  struct Case {
    const char* name;
    Diff smaller, larger;
    std::uint64_t difference;
  };
  // The smaller diff often has a counterpart in the same slot, so the slot's own cost cancels:
  // "hello world" against "hello" gives 11 - 5 = 6. The bold style has no counterpart, so its key
  // and whole value are both counted.
  const Case cases[] = {
      {"a root child in a list adds its name", Diff::list(list_inserting({KelmValue::container(child())})),
       Diff::list(list_inserting({KelmValue::container(cues())})), 4},
      {"a list value adds its estimate less its record", Diff::list(list_inserting({KelmValue(std::int64_t(1))})),
       Diff::list(list_inserting({KelmValue::string("hello")})),
       estimate_value_size(KelmValue::string("hello")) - 24},
      {"text adds its bytes", Diff::text(text_inserting("hello")), Diff::text(text_inserting("hello world")), 6},
      {"a style adds its key and its whole value", Diff::text(text_inserting("hi")),
       Diff::text(text_inserting("hi", bold)), std::string("bold").capacity() + 24},
      {"an absent map value adds nothing more",
       Diff::map(ResolvedMapDelta{{"k", ResolvedMapValue{std::nullopt, IdLp{}}}}),
       Diff::map(ResolvedMapDelta{{"k", ResolvedMapValue{KelmValue(true), IdLp{}}}}), 0},
      {"a root child in a map adds its name",
       Diff::map(ResolvedMapDelta{{"k", ResolvedMapValue{KelmValue::container(child()), IdLp{}}}}),
       Diff::map(ResolvedMapDelta{{"k", ResolvedMapValue{KelmValue::container(cues()), IdLp{}}}}), 4},
  };
  for (const Case& c : cases) EXPECT_EQ(estimate(c.larger) - estimate(c.smaller), c.difference) << c.name;
}

TEST(DiffEstimate, TreeCountsEveryReservedChange) {
  TreeDiff items;
  items.reserve(5);
  items.push_back(TreeDiffItem::remove(TreeID{1, 1}, TreeParentId::root(), 0));
  // Read before the move below gives the buffer away. One item is stored, but the reserved room
  // for at least five is what counts.
  const std::uint64_t reserved_items = items.capacity();
  EXPECT_EQ(estimate(Diff::tree(std::move(items))), sizeof(Diff) + reserved_items * sizeof(TreeDiffItem));
  EXPECT_EQ(estimate(Diff::tree({})), sizeof(Diff));
}

TEST(DiffEstimate, TableSumsIdentifiersAndDiffs) {
  DiffTable table;
  table.emplace(cues(), Diff::counter(1));
  table.emplace(child(), Diff::text(text_inserting("abc")));
  // Two identifier records, 4 bytes for the name "cues", and both diffs' full estimates; the sum
  // has no term for hash buckets.
  EXPECT_EQ(estimate(table), 2 * sizeof(ContainerID) + 4 + estimate(Diff::counter(1)) +
                                 estimate(Diff::text(text_inserting("abc"))));
  EXPECT_EQ(estimate(DiffTable{}), 0u);
}

}  // namespace
}  // namespace kelm::diff_estimate_test
