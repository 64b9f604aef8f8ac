/*
 * Compares run sets with the leaf expected for each unit, so that the list and tree forms are held
 * to the same behaviour. Fixed cases pin the exact runs after one update and the point where the
 * form changes, and a seeded random test then mixes single and batch updates of both small and
 * large sets.
 */
#include "kelm/container/richtext/tracker/id_to_cursor/leaf_run_set.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelm::leaf_run_set_test {
namespace {

Leaf leaf(std::uint32_t slot) { return Leaf{slot, 0}; }

// Expanding to units hides how the runs are cut, so sets that differ only in unmerged neighbours
// compare equal.
std::vector<Leaf> per_unit(const LeafRunSet& set) {
  std::vector<Leaf> out;
  for (const LeafRun& r : set.runs()) out.insert(out.end(), r.len, r.leaf);
  return out;
}

TEST(LeafRunSet, RangeUpdatesKeepSplitOrReplaceRuns) {
  struct Case {
    const char* name;
    std::uint32_t from, to;
    std::vector<LeafRun> want;
  };
  // The set starts as one run of 10 units in leaf 1.
  const std::vector<Case> cases = {
      {"empty range changes nothing", 0, 0, {{leaf(1), 10}}},
      {"whole run takes the new leaf", 0, 10, {{leaf(2), 10}}},
      {"inside a run splits it in three", 3, 7, {{leaf(1), 3}, {leaf(2), 4}, {leaf(1), 3}}},
      {"a head", 0, 4, {{leaf(2), 4}, {leaf(1), 6}}},
      {"a tail", 6, 10, {{leaf(1), 6}, {leaf(2), 4}}},
  };
  for (const Case& c : cases) {
    LeafRunSet set = LeafRunSet::single(leaf(1), 10);
    set.update_range(c.from, c.to, leaf(2));
    EXPECT_EQ(set.runs(), c.want) << c.name;
    EXPECT_EQ(set.len(), 10u) << c.name;
  }
}

TEST(LeafRunSet, ThirtyTwoRunsTurnIntoTheTreeFormWithTheSameLeaves) {
  LeafRunSet set = LeafRunSet::single(leaf(0), 100);
  // Units 1, 3, 5, ... each to a leaf of their own: every update adds two runs.
  std::uint32_t next = 1;
  // One run plus two for each of 15 updates makes 31, which leaves `next` at 31.
  while (set.run_count() < 31) {
    set.update_range(next, next + 1, leaf(next));
    next += 2;
  }
  ASSERT_EQ(set.run_count(), 31u);
  EXPECT_FALSE(set.is_tree_form());
  set.update_range(next, next + 1, leaf(next));
  EXPECT_FALSE(set.is_tree_form());  // 33 runs now; the next update converts
  // The expected leaves are taken while the set is still a list, so the comparison below also
  // proves that the conversion kept every unit.
  std::vector<Leaf> before = per_unit(set);
  set.update_range(next + 2, next + 3, leaf(999));
  EXPECT_TRUE(set.is_tree_form());
  before[next + 2] = leaf(999);
  EXPECT_EQ(per_unit(set), before);
  EXPECT_EQ(set.len(), 100u);
  for (std::uint32_t u = 0; u < 100; ++u) EXPECT_EQ(set.leaf_at(u), before[u]) << u;
}

TEST(LeafRunSet, BatchUpdatesOfSmallSetsRebuildUnitByUnit) {
  // These lengths sit on either side of the rebuild limit. At 256 the batch is rebuilt and its two
  // halves join into one run; at 257 the updates are applied one by one and the halves stay
  // separate.
  for (std::uint32_t len : {256u, 257u}) {
    LeafRunSet set = LeafRunSet::single(leaf(0), len);
    set.update_range(10, 20, leaf(1));
    set.update_many({{0, 128, leaf(7)}, {128, len, leaf(7)}});
    EXPECT_EQ(per_unit(set), std::vector<Leaf>(len, leaf(7))) << len;
    if (len == 256) EXPECT_EQ(set.run_count(), 1u);
    EXPECT_EQ(set.len(), len);
  }
}

// Random range updates against a per-unit array; both forms, single and batch updates.
TEST(LeafRunSet, MatchesAPerUnitModel) {
  std::mt19937 rng(77);
  // Batches on 40 units go through the rebuild, while 300 units are always updated range by range,
  // which lets runs pile up until the tree form takes over.
  for (std::uint32_t len : {40u, 300u}) {
    for (int round = 0; round < 20; ++round) {
      LeafRunSet set = LeafRunSet::single(leaf(0), len);
      std::vector<Leaf> model(len, leaf(0));
      for (int step = 0; step < 80; ++step) {
        std::vector<LeafRangeUpdate> batch;
        auto n = 1 + rng() % 3;
        for (unsigned i = 0; i < n; ++i) {
          // Drawing up to and including `len` lets a range reach the end of the set, and equal
          // draws give an empty range.
          std::uint32_t a = rng() % (len + 1), b = rng() % (len + 1);
          if (a > b) std::swap(a, b);
          batch.push_back({a, b, leaf(rng() % 5)});
        }
        set.update_many(batch);
        // The model applies the batch in order, since a later update must win on overlapping
        // units.
        for (auto& u : batch) {
          for (std::uint32_t i = u.from; i < u.to; ++i) model[i] = u.leaf;
        }
        ASSERT_EQ(per_unit(set), model) << len << " " << round << " " << step;
        std::uint32_t probe = rng() % len;
        ASSERT_EQ(set.leaf_at(probe), model[probe]);
      }
    }
  }
}

}  // namespace
}  // namespace kelm::leaf_run_set_test
