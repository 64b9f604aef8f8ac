/*
 * Checks which parts of a graph's nodes the causal iterator yields, and in what order. Each test
 * builds a small graph through add, dependencies first, and compares the parts that walk collects
 * with the expected list.
 */
#include <gtest/gtest.h>

#include "kelm/oplog/dag/causal_iter.hpp"

namespace kelm::causal_iter_test {
namespace {

void add(ChangeDag& dag, ID id, std::uint32_t len, Frontiers deps) {
  // The timestamp comes from the deps, which must already be in the graph for value() to hold one.
  dag.handle_new_change(id, dag.next_lamport_strict(deps).value(), 0, deps, len);
}

// (peer, first counter, end counter) of every yielded part.
std::vector<std::tuple<PeerID, Counter, Counter>> walk(const ChangeDag& dag, TargetSpans spans) {
  // The start version is empty, so only the target spans limit what is yielded.
  auto it = CausalIter::create(dag, {}, std::move(spans));
  EXPECT_TRUE(it);
  std::vector<std::tuple<PeerID, Counter, Counter>> out;
  while (auto item = it->next()) out.emplace_back(item->node->peer, item->node->cnt + item->start, item->node->cnt + item->end);
  return out;
}

using Parts = std::vector<std::tuple<PeerID, Counter, Counter>>;

TEST(CausalIter, EmptyTargets) { EXPECT_TRUE(walk(ChangeDag(), {}).empty()); }

TEST(CausalIter, OnePeerThreeNodesWithOffsets) {
  ChangeDag dag;
  add(dag, {1, 0}, 4, {});
  add(dag, {2, 0}, 1, Frontiers::from_id({1, 3}));  // ends the first node
  add(dag, {1, 4}, 4, Frontiers::from_id({1, 3}));
  add(dag, {2, 1}, 1, Frontiers::from_id({1, 7}));
  add(dag, {1, 8}, 4, Frontiers::from_id({1, 7}));
  // The span 2..10 crosses three nodes: the first part starts 2 ops in, and the last stops 2 ops
  // into 8..12.
  EXPECT_EQ(walk(dag, {{1, CounterSpan{2, 10}}}), (Parts{{1, 2, 4}, {1, 4, 8}, {1, 8, 10}}));
}

TEST(CausalIter, IndependentPeersGreaterPeerFirst) {
  ChangeDag dag;
  add(dag, {1, 0}, 3, {});
  add(dag, {2, 0}, 2, {});
  // Both nodes start at timestamp 0, so the peer decides.
  EXPECT_EQ(walk(dag, {{1, CounterSpan{0, 3}}, {2, CounterSpan{0, 2}}}), (Parts{{2, 0, 2}, {1, 0, 3}}));
}

TEST(CausalIter, DependentNodeComesAfterItsDependency) {
  ChangeDag dag;
  add(dag, {1, 0}, 3, {});
  add(dag, {9, 0}, 2, Frontiers::from_id({1, 2}));
  // Peer 9 would win a tie, but its op depends on (1, 2) and has to wait.
  EXPECT_EQ(walk(dag, {{1, CounterSpan{0, 3}}, {9, CounterSpan{0, 2}}}), (Parts{{1, 0, 3}, {9, 0, 2}}));
  // A dependency outside the targets adds nothing.
  EXPECT_EQ(walk(dag, {{9, CounterSpan{0, 2}}}), (Parts{{9, 0, 2}}));
}

TEST(CausalIter, UnknownTargetIsFrontiersNotFound) {
  ChangeDag dag;
  add(dag, {1, 0}, 3, {});
  auto it = CausalIter::create(dag, {}, {{4, CounterSpan{0, 1}}});
  ASSERT_FALSE(it);
  EXPECT_EQ(it.error().to_string(), "The given ID (0@4) is not contained by the doc");
}

}  // namespace
}  // namespace kelm::causal_iter_test
