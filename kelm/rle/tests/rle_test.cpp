/*
 * Checks the run-length helpers against small worked numbers. The first four tests call free
 * functions on literals: span merging, index search, change lengths and the cut against a version
 * vector. The last one fills a RleVec through push and reads it back by atom index, by slice and
 * as text, with TestRun supplying the operations that RleVec calls on its elements.
 */
#include <gtest/gtest.h>

#include "kelm/rle/rle.hpp"

namespace kelm::rle_test {
namespace {

TEST(IdSpanMerge, ContinuationOnly) {
  IdSpan a(7, 0, 5);
  ASSERT_TRUE(merge_id_span(a, IdSpan(7, 5, 9)).ok());
  EXPECT_EQ(a, IdSpan(7, 0, 9));
  // A gap of one counter and a different peer at the right counter are refused separately, so each
  // condition is tested alone.
  IdSpan b(7, 0, 5);
  EXPECT_FALSE(merge_id_span(b, IdSpan(7, 6, 9)).ok());
  EXPECT_FALSE(merge_id_span(b, IdSpan(8, 5, 9)).ok());
  EXPECT_EQ(debug_string(MergeFailed{}), "MergeFailed");
}

TEST(SearchAtomIndex, WorkedExample) {
  // For index 8 the search probes start 5, moves to start 9, finds it too large and steps back to
  // position 1.
  const std::vector<std::int64_t> starts{0, 5, 9};
  const std::pair<std::int64_t, std::size_t> cases[] = {{4, 0}, {5, 1}, {8, 1}, {100, 2}, {0, 0}, {9, 2}};
  for (auto [index, expected] : cases) EXPECT_EQ(search_atom_index(starts, index), expected) << index;
  EXPECT_EQ(search_atom_index(std::vector<std::int64_t>{3}, 7), 0u);
}

TEST(AtomLengths, OfChanges) {
  EXPECT_EQ(ops_atom_len(10, 10, 3), 3u);
  EXPECT_EQ(ops_atom_len(10, 14, 2), 6u);
  EXPECT_EQ(change_span_end(10, 3), 13);
  EXPECT_EQ(change_span_end(INT32_MAX - 1, 5), INT32_MAX);
}

TEST(PartNotIn, VersionVectorCut) {
  const PeerID p = 4;
  // The run covers counters 10 to 14 and the vector holds those below 12, so offsets 0 and 1 are
  // known and 2 to 5 remain.
  EXPECT_EQ(part_not_in(VersionVector{{p, 12}}, p, 10, 5), (AtomRange{2, 5}));
  EXPECT_EQ(part_not_in(VersionVector{{p, 15}}, p, 10, 5), std::nullopt);
  EXPECT_EQ(part_not_in(VersionVector{}, p, 10, 5), (AtomRange{0, 5}));
  EXPECT_EQ(part_not_in(VersionVector{{p, 3}}, p, 10, 5), (AtomRange{0, 5}));
}

struct TestRun {
  PeerID peer;
  Counter start;
  std::uint64_t len;
  std::uint64_t atom_len() const { return len; }
  bool can_merge(const TestRun& o) const { return o.peer == peer && o.start == start + Counter(len); }
  void merge(const TestRun& o) { len += o.len; }
  TestRun slice(std::uint64_t from, std::uint64_t to) const { return TestRun{peer, start + Counter(from), to - from}; }
};
std::string debug_string(const TestRun& r) {
  return "TestRun(" + std::to_string(r.peer) + " " + std::to_string(r.start) + "+" + std::to_string(r.len) + ")";
}

TEST(RleVecRuns, PushFindSlice) {
  RleVec<TestRun> runs;
  runs.push({1, 0, 5});
  runs.push({1, 5, 4});  // merges
  runs.push({2, 0, 3});
  runs.push({2, 3, 0});  // empty runs vanish
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs.atom_len(), 12u);
  EXPECT_EQ(runs.find_atom(8), (std::pair<std::size_t, std::uint64_t>{0, 8}));
  EXPECT_EQ(runs.find_atom(9), (std::pair<std::size_t, std::uint64_t>{1, 0}));
  EXPECT_FALSE(runs.find_atom(12));
  // The first run starts at atom 0 and gives offsets 7 to 9; the second starts at atom 9 and gives
  // 0 to 2.
  auto part = runs.slice(7, 11);
  ASSERT_EQ(part.size(), 2u);
  EXPECT_EQ(part[0].start, 7);
  EXPECT_EQ(part[0].len, 2u);
  EXPECT_EQ(part[1].len, 2u);
  EXPECT_EQ(debug_string(runs), "RleVec { vec: [TestRun(1 0+9), TestRun(2 0+3)] }");
  EXPECT_EQ(debug_string(RleVec<TestRun>()), "RleVec { vec: [] }");
}

}  // namespace
}  // namespace kelm::rle_test
