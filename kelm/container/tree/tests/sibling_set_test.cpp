/*
 * Checks the sibling set against a plain vector that is kept in the expected order. Most tests
 * work through expect_matches, which compares iteration, indexing, index_of and conversion with
 * that vector. Several run once with few entries and once with more than 16, so that the vector
 * form and the tree form must give the same answers. The last test reaches the set through
 * TreeState, with positions the tree generated itself.
 */
#include "kelm/container/tree/sibling_set.hpp"

#include "kelm/container/tree/tree_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kelm::sibling_set_test {
namespace {

// The peer goes into both the key and the id, so entries that differ in peer alone differ in both.
SiblingEntry entry(std::vector<std::uint8_t> position, Lamport lamport, PeerID peer, Counter id) {
  return SiblingEntry{NodePosition{FractionalIndex::from_bytes(std::move(position)), IdLp{peer, lamport}},
                      TreeID{peer, id}};
}

std::vector<TreeID> ids(const SiblingSet& set) {
  std::vector<TreeID> out;
  for (const SiblingEntry& e : set) out.push_back(e.id);
  return out;
}

// Every way of reading the set agrees with the reference order.
void expect_matches(const SiblingSet& set, const std::vector<TreeID>& expected) {
  ASSERT_TRUE(set.check_invariants());
  // Has to be an ASSERT: set[i] panics on an index past the end, so the loop below may only run
  // when the sizes agree.
  ASSERT_EQ(set.size(), expected.size());
  EXPECT_EQ(ids(set), expected);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(set[i].id, expected[i]) << i;
    EXPECT_EQ(set.index_of(expected[i]), std::optional<std::size_t>(i));
  }
  std::vector<SiblingEntry> copy = set;
  EXPECT_EQ(copy.size(), expected.size());
}

TEST(SiblingSet, TheSeventeenthChildMovesTheSetIntoTheTreeForGood) {
  SiblingSet set;
  std::vector<TreeID> order;
  // Inserted in descending key order, so every insertion lands at the front.
  for (Counter i = 0; i < 17; ++i) {
    // Keys fall from 100 to 84. The insertion with i equal to 16 finds 16 entries and is the first
    // to leave the set in tree form.
    set.insert(entry({static_cast<std::uint8_t>(100 - i)}, 1, 1, i));
    order.insert(order.begin(), TreeID{1, i});
    EXPECT_EQ(set.in_tree_form(), i == 16) << i;
    expect_matches(set, order);
  }
  // Ids 0 to 13 have the largest keys and so sit at the back, which is why pop_back mirrors each
  // removal. Three children remain, far below the limit, and the set must still be a tree.
  for (Counter i = 0; i < 14; ++i) {
    set.remove(TreeID{1, i});
    order.pop_back();
  }
  EXPECT_TRUE(set.in_tree_form());
  expect_matches(set, order);
  set.remove(TreeID{9, 9});  // absent: nothing happens
  expect_matches(set, order);
  EXPECT_EQ(set.index_of(TreeID{1, 0}), std::nullopt);
}

TEST(SiblingSet, EqualPositionsOrderByLamportThenPeerAndPrefixesFirst) {
  for (int filler : {0, 20}) {  // vector form, then tree form
    SiblingSet set;
    // The filler keys start with 0x10 and sort before the keys under test, which therefore stay
    // the last four.
    for (int i = 0; i < filler; ++i) set.insert(entry({0x10, static_cast<std::uint8_t>(i)}, 0, 99, 1000 + i));
    set.insert(entry({0x80, 0x01}, 1, 1, 1));
    set.insert(entry({0x80}, 7, 1, 2));
    set.insert(entry({0x80}, 3, 9, 3));
    set.insert(entry({0x80}, 3, 2, 4));
    const std::vector<TreeID> all = ids(set);
    const std::vector<TreeID> tail(all.end() - 4, all.end());
    // Three entries share the position 0x80: lamport 3 comes before 7, and within lamport 3 peer 2
    // comes before 9. The longer position 0x80 0x01 is last in spite of its lamport of 1, because
    // position is compared first.
    EXPECT_EQ(tail, (std::vector<TreeID>{{2, 4}, {9, 3}, {1, 2}, {1, 1}})) << filler;
    EXPECT_EQ(set.index_of(TreeID{1, 1}), std::optional<std::size_t>(filler + 3));
  }
}

#if GTEST_HAS_DEATH_TEST
TEST(SiblingSet, EqualKeysAreABrokenInvariant) {
  for (int filler : {0, 20}) {
    SiblingSet set;
    for (int i = 0; i < filler; ++i) set.insert(entry({static_cast<std::uint8_t>(i + 1)}, 0, 1, i));
    set.insert(entry({0x80}, 3, 2, 500));
    // The ids differ, 500 and 501, so it is the equal key alone that stops the insertion. Filler 0
    // exercises the check in the vector branch and filler 20 the one in the tree branch.
    EXPECT_DEATH(set.insert(entry({0x80}, 3, 2, 501)), "unreachable");
  }
}
#endif

TEST(SiblingSet, RandomEditsAgreeWithASortedVector) {
  std::mt19937 rng(7);
  SiblingSet set;
  std::vector<SiblingEntry> reference;
  auto less = [](const SiblingEntry& a, const SiblingEntry& b) { return a.key < b.key; };
  Counter next = 0;
  for (int step = 0; step < 3000; ++step) {
    // Two draws out of three insert, so the set grows well past the vector limit while removals
    // keep happening.
    if (reference.empty() || rng() % 3 != 0) {
      std::vector<std::uint8_t> position{static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 4)};
      SiblingEntry e = entry(position, static_cast<Lamport>(rng() % 5), rng() % 3, next++);
      auto at = std::lower_bound(reference.begin(), reference.end(), e, less);
      // Random keys can repeat, and inserting an equal key would panic, so the reference is asked
      // first and the draw is dropped.
      if (at != reference.end() && !less(e, *at)) continue;
      reference.insert(at, e);
      set.insert(e);
    } else {
      std::size_t victim = rng() % reference.size();
      set.remove(reference[victim].id);
      reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    // A full comparison reads the whole set, so it runs only on some steps.
    if (step % 250 == 0) {
      std::vector<TreeID> expected;
      for (const SiblingEntry& e : reference) expected.push_back(e.id);
      expect_matches(set, expected);
    }
  }
  std::vector<TreeID> expected;
  for (const SiblingEntry& e : reference) expected.push_back(e.id);
  // Taken before the removal: if the two sets shared leaves, removing from one would show up in
  // the other.
  SiblingSet copy = set;
  set.remove(expected.front());
  expect_matches(copy, expected);  // the copy has leaves of its own
  expected.erase(expected.begin());
  expect_matches(set, expected);
}

// A parent with many children, created at scattered indexes through generated positions: the
// tree state's children, index_of and nodes_under agree with the order the edits asked for.
TEST(SiblingSet, TreeStateKeepsAManyChildParentInTheRequestedOrder) {
  TreeState tree(3);
  const TreeParentId root = TreeParentId::root();
  std::vector<TreeID> order;
  std::mt19937 rng(11);
  for (Counter i = 0; i < 60; ++i) {
    const TreeID id{3, i};
    // The range includes the current size, so a child can also be appended.
    const std::size_t at = rng() % (order.size() + 1);
    PositionPlan plan = tree.generate_position_at(id, root, at, DisabledPositionPolicy::Refuse);
    // Each insertion must find a free key between its neighbours without giving other children new
    // keys.
    ASSERT_EQ(plan.kind, PositionPlan::Kind::Single);
    ASSERT_TRUE(tree.move_node(id, root, IdFull{3, static_cast<Lamport>(i), i}, plan.single, true).ok());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), id);
  }
  EXPECT_TRUE(tree.children(root).in_tree_form());
  expect_matches(tree.children(root), order);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(tree.index_of(order[i]), std::optional<std::size_t>(i));
  // Deleting every other child leaves the rest in order.
  std::vector<TreeID> kept;
  // Walks the recorded order and not the live children, whose indexes shift with every deletion.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i % 2 == 0) {
      // Lamports from 100 up are later than those of the creations, which end at 59.
      ASSERT_TRUE(tree.move_node(order[i], TreeParentId::deleted(), IdFull{3, 100 + static_cast<Lamport>(i), 100},
                                 std::nullopt, true)
                      .ok());
    } else {
      kept.push_back(order[i]);
    }
  }
  expect_matches(tree.children(root), kept);
  const auto listed = tree.nodes_under(root, TraversalOrder::BreadthFirst);
  ASSERT_EQ(listed.size(), kept.size());
  // The kept nodes have no children, so the walk lists just the root's children, and their indexes
  // close up to 0, 1, 2 after the deletions.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(listed[i].id, kept[i]);
    EXPECT_EQ(listed[i].index, i);
  }
}

}  // namespace
}  // namespace kelm::sibling_set_test
