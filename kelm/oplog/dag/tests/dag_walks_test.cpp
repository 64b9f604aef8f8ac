/*
 * Checks the graph walks and the graph itself on small hand-built histories. Most tests grow a
 * ChangeDag through add, which derives each timestamp from the deps, so deps have to be added
 * before the changes that name them. Where nodes begin and end matters as much as the ids: a
 * dependency on the middle of a node splits it, and many cases are laid out to land on one side of
 * such a split. Later tests cover rollback through the journal and the pending node of an open
 * transaction, whose calls must come in a fixed order.
 */
#include <gtest/gtest.h>

#include "kelm/oplog/dag/dag_walks.hpp"

namespace kelm::dag_walks_test {
namespace {

constexpr PeerID A = 1;
constexpr PeerID B = 2;

// Adds a change of len ops with the lamport the deps give.
void add(ChangeDag& dag, ID id, std::uint32_t len, Frontiers deps) {
  Lamport l = dag.next_lamport_strict(deps).value();
  dag.handle_new_change(id, l, 0, deps, len);
}

// An absent ancestor means none was found, which is a different answer from empty frontiers, the
// shared empty version.
struct AncestorCase {
  const char* name;
  Frontiers from;
  Frontiers to;
  std::optional<Frontiers> ancestor;
  CalcMode mode;
};

void check(const ChangeDag& dag, const std::vector<AncestorCase>& cases) {
  for (const auto& c : cases) {
    auto [ancestor, mode] = common_ancestor_and_mode(dag, c.from, c.to);
    EXPECT_EQ(mode, c.mode) << c.name << ": " << to_string(mode);
    // Presence is compared apart from the value, so that a missing ancestor fails by name and is
    // never dereferenced.
    EXPECT_EQ(ancestor.has_value(), c.ancestor.has_value()) << c.name;
    if (ancestor && c.ancestor) EXPECT_EQ(*ancestor, *c.ancestor) << c.name << ": " << debug_string(*ancestor);
  }
}

// All ids fall in the node A 0..9, so the non-empty pairs are settled by comparing counters. Equal
// ids count as Checkout, since only a strictly greater target continues the source.
TEST(CommonAncestor, OneNode) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  check(dag, {
      {"to empty", Frontiers::from_id({A, 3}), {}, Frontiers(), CalcMode::Checkout},
      {"from empty, chain ends at root", {}, Frontiers::from_id({A, 5}), Frontiers(), CalcMode::Linear},
      {"forward in node", Frontiers::from_id({A, 3}), Frontiers::from_id({A, 7}), Frontiers::from_id({A, 3}), CalcMode::Linear},
      {"backward in node", Frontiers::from_id({A, 7}), Frontiers::from_id({A, 3}), Frontiers::from_id({A, 3}), CalcMode::Checkout},
      {"same id", Frontiers::from_id({A, 3}), Frontiers::from_id({A, 3}), Frontiers::from_id({A, 3}), CalcMode::Checkout},
  });
}

TEST(CommonAncestor, TwoNodesOfOnePeer) {
  ChangeDag dag;
  add(dag, {A, 0}, 5, {});
  add(dag, {B, 0}, 1, Frontiers::from_id({A, 4}));  // makes A 0-4 dependent, so A 5-9 is a new node
  add(dag, {A, 5}, 5, Frontiers::from_id({A, 4}));
  // Guards the setup: had (A, 5) extended the first node, both cases below would take the
  // same-node path instead of the one that compares deps.
  ASSERT_EQ(dag.get_node({A, 8})->cnt, 5);
  check(dag, {
      {"forward across nodes", Frontiers::from_id({A, 2}), Frontiers::from_id({A, 8}), Frontiers::from_id({A, 2}), CalcMode::Linear},
      {"backward across nodes", Frontiers::from_id({A, 8}), Frontiers::from_id({A, 2}), Frontiers::from_id({A, 2}), CalcMode::Checkout},
  });
}

// From (B, 3) the walk steps to B's only dep, (A, 9), whose node contains (A, 5) below its end, so
// the target is one chain on top of the source.
TEST(CommonAncestor, ChainWalkAcrossPeers) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  add(dag, {B, 0}, 4, Frontiers::from_id({A, 9}));
  check(dag, {{"chain", Frontiers::from_id({A, 5}), Frontiers::from_id({B, 3}), Frontiers::from_id({A, 5}), CalcMode::Linear}});
}

// The dep on (A, 3) splits A into 0..3 and 4..9. The lines from (A, 5) and (B, 2) both step down
// to the first part and meet at its last op. Both sides have changes of their own, hence Checkout.
TEST(CommonAncestor, ConcurrentBranchMeetsAtFork) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  add(dag, {B, 0}, 3, Frontiers::from_id({A, 3}));
  check(dag, {{"fork", Frontiers::from_id({A, 5}), Frontiers::from_id({B, 2}), Frontiers::from_id({A, 3}), CalcMode::Checkout}});
}

// With the target at two heads neither the same-peer nor the chain shortcut applies. Both lines of
// the target come down to A 0..7, which is cut at 5 to meet the source, so the ancestor is the
// source itself.
TEST(CommonAncestor, GreaterUpdatesAndUnrelated) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  add(dag, {B, 0}, 3, Frontiers::from_id({A, 7}));
  check(dag, {
      {"adds on top", Frontiers::from_id({A, 5}), Frontiers{ID{A, 9}, ID{B, 2}}, Frontiers::from_id({A, 5}), CalcMode::ImportGreaterUpdates},
      {"from empty, to many", {}, Frontiers{ID{A, 9}, ID{B, 2}}, Frontiers(), CalcMode::ImportGreaterUpdates},
  });
  // Two roots never meet: the ancestor is absent, not empty.
  ChangeDag apart;
  add(apart, {A, 0}, 3, {});
  add(apart, {B, 0}, 3, {});
  check(apart, {{"no common history", Frontiers::from_id({A, 2}), Frontiers::from_id({B, 2}), std::nullopt, CalcMode::Checkout}});
}

// The single head has two deps, so the walk down to the root stops at once and Linear is ruled
// out, although the source is empty.
TEST(CommonAncestor, FromEmptyThroughMergeNode) {
  ChangeDag dag;
  add(dag, {A, 0}, 2, {});
  add(dag, {B, 0}, 2, {});
  add(dag, {A, 2}, 1, Frontiers{ID{A, 1}, ID{B, 1}});
  check(dag, {{"merge on the way", {}, Frontiers::from_id({A, 2}), Frontiers(), CalcMode::ImportGreaterUpdates}});
}

// (B, 3) stands on (A, 9) and so holds (A, 5). In the second graph the changes are unrelated roots
// and both ids stay.
TEST(ShrinkFrontiers, DropsAncestors) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  add(dag, {B, 0}, 4, Frontiers::from_id({A, 9}));
  EXPECT_EQ(*shrink_frontiers(dag, Frontiers{ID{A, 5}, ID{B, 3}}), Frontiers::from_id({B, 3}));
  ChangeDag apart;
  add(apart, {A, 0}, 10, {});
  add(apart, {B, 0}, 4, {});
  EXPECT_EQ(*shrink_frontiers(apart, Frontiers{ID{A, 5}, ID{B, 3}}), (Frontiers{ID{A, 5}, ID{B, 3}}));
}

// One peer's ops share a node while each change depends just on the op before it and that op has
// no other dependent. Either a split or a mark on the last op ends the node for good.
TEST(ChangeDag, ExtendsAndSplitsNodes) {
  ChangeDag dag;
  add(dag, {A, 0}, 5, {});
  add(dag, {A, 5}, 5, Frontiers::from_id({A, 4}));
  EXPECT_EQ(dag.node_count(), 1u);  // extended
  // The dep on (A, 6) cuts 0..9 into 0..6 and 7..9, so the first part has len 7.
  add(dag, {B, 0}, 2, Frontiers::from_id({A, 6}));
  EXPECT_EQ(dag.get_node({A, 6})->cnt, 0);  // split right after the dep
  EXPECT_EQ(dag.get_node({A, 6})->len, 7u);
  EXPECT_EQ(dag.get_node({A, 7})->cnt, 7);
  add(dag, {B, 2}, 1, Frontiers::from_id({A, 9}));  // the last op of a node: only marked
  EXPECT_TRUE(dag.get_node({A, 9})->has_dependent);
  add(dag, {A, 10}, 1, Frontiers::from_id({A, 9}));  // cannot extend a node with a dependent
  EXPECT_EQ(dag.get_node({A, 10})->cnt, 10);
  // Version vectors hold the next free counter: ops 0..10 of A count as 11.
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 11}, {B, 3}}));
}

// A peer's next change finds the node it extends without a search; a split that leaves a
// newer node of the peer, or a rollback that drops one, must not leave it at the old one.
TEST(ChangeDag, APeersChangesExtendItsLastNodeAfterSplitsAndRollbacks) {
  ChangeDag dag;
  add(dag, {A, 0}, 5, {});
  add(dag, {A, 5}, 5, Frontiers::from_id({A, 4}));
  add(dag, {B, 0}, 1, Frontiers::from_id({A, 2}));  // A splits into 0..2 and 3..9
  add(dag, {A, 10}, 2, Frontiers::from_id({A, 9}));
  // The change at 10 has to extend 3..9, the newer half of the split, so the node now runs 3..11.
  EXPECT_EQ(dag.get_node({A, 11})->cnt, 3);
  EXPECT_EQ(dag.node_count(), 3u);
  dag.open_journal();
  add(dag, {A, 12}, 1, Frontiers{ID{A, 11}, ID{B, 0}});  // a node of its own: two deps
  // Extends the node that starts at 12, so the rollback has to undo both a new node and its
  // growth.
  add(dag, {A, 13}, 1, Frontiers::from_id({A, 12}));
  EXPECT_EQ(dag.get_node({A, 13})->cnt, 12);
  dag.rollback_journal();
  add(dag, {A, 12}, 2, Frontiers::from_id({A, 11}));
  // After the rollback the peer's last node is 3..11 again, and the new ops 12 and 13 join it.
  EXPECT_EQ(dag.get_node({A, 13})->cnt, 3);
  EXPECT_EQ(dag.node_count(), 3u);
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 14}, {B, 1}}));
}

// Lookups remember the nodes they found: a node split after it was found, a node a rollback
// took back, a copy's own nodes and peers that share a remembered slot must all still answer
// with the graph's current node.
TEST(ChangeDag, LookupsFollowSplitsRollbacksAndCopies) {
  constexpr PeerID SameSlotAsA = A + 4;
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  // Looks the node up before the split, so that a remembered answer exists which the split makes
  // stale.
  EXPECT_EQ(dag.get_node({A, 7})->len, 10u);
  add(dag, {B, 0}, 1, Frontiers::from_id({A, 4}));  // A splits into 0..4 and 5..9
  EXPECT_EQ(dag.get_node({A, 7})->cnt, 5);
  EXPECT_EQ(dag.get_node({A, 2})->len, 5u);
  add(dag, {SameSlotAsA, 0}, 3, {});
  EXPECT_EQ(dag.get_node({SameSlotAsA, 1})->peer, SameSlotAsA);
  // Goes back to A after the peer sharing its slot was looked up, to show that neither answers for
  // the other.
  EXPECT_EQ(dag.get_node({A, 9})->cnt, 5);
  EXPECT_EQ(dag.get_node({SameSlotAsA, 3}), nullptr);
  dag.open_journal();
  add(dag, {A, 10}, 2, Frontiers{ID{A, 9}, ID{B, 0}});
  EXPECT_EQ(dag.get_node({A, 11})->cnt, 10);
  dag.rollback_journal();
  // The node found just before the rollback must be gone, while the older node at 5..9 still
  // answers.
  EXPECT_EQ(dag.get_node({A, 11}), nullptr);
  EXPECT_EQ(dag.get_node({A, 9})->cnt, 5);
  const ChangeDag copy = dag;
  // Only the original grows, to 5..11; the copy must keep its node of 5 ops and know nothing of op
  // 11.
  add(dag, {A, 10}, 2, Frontiers::from_id({A, 9}));
  EXPECT_EQ(dag.get_node({A, 11})->cnt, 5);
  EXPECT_EQ(copy.get_node({A, 11}), nullptr);
  EXPECT_EQ(copy.get_node({A, 9})->len, 5u);
}

// The dep on (A, 2) splits A into 0..2 and 3..4. Timestamps run 0..4 for A and 3..5 for B, and the
// expected numbers below follow from that.
TEST(ChangeDag, VersionQueries) {
  ChangeDag dag;
  add(dag, {A, 0}, 5, {});
  add(dag, {B, 0}, 3, Frontiers::from_id({A, 2}));
  EXPECT_EQ(dag.frontiers_to_vv(Frontiers::from_id({A, 4})), (VersionVector{{A, 5}}));
  // (B, 1) brings ops 0..1 of B and, through its dep, ops 0..2 of A; ops 3 and 4 of A are
  // concurrent and stay out.
  EXPECT_EQ(dag.frontiers_to_vv(Frontiers::from_id({B, 1})), (VersionVector{{A, 3}, {B, 2}}));
  EXPECT_EQ(dag.frontiers_to_vv(Frontiers::from_id({B, 7})), std::nullopt);
  EXPECT_EQ(dag.frontiers_to_vv({}), VersionVector());
  // The second id is asked for in the history of the first. Within one peer the counters are
  // enough, even past the end of the graph.
  EXPECT_EQ(dag.id_in_history({A, 5}, {A, 7}), false);
  EXPECT_EQ(dag.id_in_history({A, 7}, {A, 5}), true);
  EXPECT_EQ(dag.id_in_history({B, 0}, {A, 2}), true);
  EXPECT_EQ(dag.id_in_history({B, 0}, {A, 3}), false);
  // An end of 0 for B means no ops, so it gives no head.
  EXPECT_EQ(dag.vv_heads(VersionVector{{A, 3}, {B, 0}}), Frontiers::from_id({A, 2}));
  // (B, 1) already holds (A, 2), which is therefore no head of its own; on the next line (A, 4)
  // and (B, 0) are concurrent and both stay.
  EXPECT_EQ(dag.vv_to_frontiers(VersionVector{{A, 3}, {B, 2}}).value(), Frontiers::from_id({B, 1}));
  EXPECT_EQ(dag.vv_to_frontiers(VersionVector{{A, 5}, {B, 1}}).value(), (Frontiers{ID{A, 4}, ID{B, 0}}));
  EXPECT_EQ(dag.vv_to_frontiers(VersionVector()).value(), Frontiers());
  // A head past what the graph holds is refused, alone or beside others; lenient hands it back.
  for (const VersionVector& beyond : {VersionVector{{A, 9}}, VersionVector{{A, 9}, {B, 1}}}) {
    auto refused = dag.vv_to_frontiers(beyond);
    ASSERT_FALSE(refused) << debug_string(beyond);
    EXPECT_EQ(refused.error().to_string(), "The given ID (8@1) is not contained by the doc");
    EXPECT_TRUE(dag.vv_to_frontiers_lenient(beyond).contains(ID{A, 8}));
  }
  // The newest op is (B, 2) at timestamp 5, so the next one is 6.
  EXPECT_EQ(dag.next_lamport(dag.frontiers()), 6u);
  EXPECT_EQ(dag.next_lamport_strict(Frontiers::from_id({B, 9})), std::nullopt);
  // The difference is ops 3 and 4 of A; the first of them has timestamp 3. Equal versions have no
  // difference and no answer.
  EXPECT_EQ(dag.min_lamport_of_difference(VersionVector{{A, 5}}, VersionVector{{A, 3}}), 3u);
  EXPECT_EQ(dag.min_lamport_of_difference(VersionVector{{A, 5}}, VersionVector{{A, 5}}), std::nullopt);
  EXPECT_TRUE(dag.contains_version(Frontiers::from_id({B, 2})));
  EXPECT_FALSE(dag.contains_version(Frontiers::from_id({B, 3})));
  EXPECT_TRUE(dag.contains_version({}));
}

// A trimmed history answers from its start version only for the one op it stands on: of two
// concurrent root deps neither holds the other, and the graph cannot tell.
TEST(ChangeDag, TrimmedStartAnswersHistoryOnlyForASingleRootDep) {
  ChangeDag two_roots;
  two_roots.set_shallow_start(Frontiers::from_id({A, 5}), VersionVector{{A, 5}, {B, 4}}, Frontiers{ID{A, 4}, ID{B, 3}});
  two_roots.handle_new_change({A, 5}, 10, 0, Frontiers{ID{A, 4}, ID{B, 3}}, 2);
  // Both ids lie before the start of the history that is held, so the answer is absent, not false.
  // The next op after them, (A, 6), does hold (B, 3).
  EXPECT_EQ(two_roots.id_in_history({B, 3}, {A, 4}), std::nullopt);
  EXPECT_EQ(two_roots.id_in_history({A, 4}, {B, 3}), std::nullopt);
  EXPECT_EQ(two_roots.id_in_history({A, 6}, {B, 3}), true);

  ChangeDag one_root;
  one_root.set_shallow_start(Frontiers::from_id({A, 5}), VersionVector{{A, 5}, {B, 4}}, Frontiers::from_id({A, 4}));
  one_root.handle_new_change({A, 5}, 10, 0, Frontiers::from_id({A, 4}), 2);
  // With (A, 4) as the single root dep, the start version speaks for it: B's end of 4 covers op 3
  // and not op 4.
  EXPECT_EQ(one_root.id_in_history({A, 4}, {B, 3}), true);
  EXPECT_EQ(one_root.id_in_history({A, 4}, {B, 4}), false);
}

// The new head sits at timestamp 0 and must not lower the result: the next timestamp comes from
// the greatest head, 9 + 1 = 10.
TEST(ChangeDag, NextLamportCacheAfterConcurrentHead) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  add(dag, {B, 0}, 1, {});  // two heads; the concurrent change only adds a head
  EXPECT_EQ(dag.frontiers().len(), 2u);
  EXPECT_EQ(dag.next_lamport(dag.frontiers()), 10u);
}

// Makes each kind of change the journal has to undo, and compares full dumps, so that a leftover
// split or a head out of place would show.
TEST(ChangeDag, RollbackRestoresExactly) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  add(dag, {B, 0}, 2, Frontiers::from_id({A, 9}));
  std::string before = dag.dump();
  dag.open_journal();
  add(dag, {B, 2}, 3, Frontiers::from_id({B, 1}));       // extends an old node
  add(dag, {A, 10}, 1, Frontiers::from_id({B, 3}));      // splits it and adds a node
  add(dag, {3, 0}, 1, Frontiers::from_id({A, 4}));     // splits an old node in the middle
  EXPECT_NE(dag.dump(), before);
  // Taken before the rollback, so that the epoch of the grown history can be told from the one
  // after it.
  const std::uint64_t grown = dag.history_epoch();
  dag.rollback_journal();
  EXPECT_EQ(dag.dump(), before);
  // Growth keeps the history's name; a rollback or a copy gives a new one.
  EXPECT_NE(dag.history_epoch(), grown);
  const std::uint64_t rolled_back = dag.history_epoch();
  add(dag, {B, 2}, 1, Frontiers::from_id({B, 1}));
  EXPECT_EQ(dag.history_epoch(), rolled_back);
  ChangeDag copy = dag;
  EXPECT_NE(copy.history_epoch(), dag.history_epoch());
}

// Asks through the graph's own method. The pairs differ in why an id goes or stays; a single id is
// returned without a lookup, which is why an unknown one passes alone but fails beside another.
TEST(ChangeDag, ShrinkFrontiersKeepsTheHeadsNoOtherHeadHolds) {
  ChangeDag dag;
  add(dag, {A, 0}, 6, {});
  add(dag, {B, 0}, 4, Frontiers::from_id({A, 5}));
  add(dag, {3, 0}, 2, {});
  struct Case {
    const char* name;
    Frontiers in;
    std::optional<Frontiers> out;  // none: FrontiersNotFound
  };
  const Case cases[] = {
      {"B's change depends on (A, 5)", Frontiers{ID{A, 5}, ID{B, 3}}, Frontiers::from_id({B, 3})},
      {"an earlier op of A too", Frontiers{ID{A, 2}, ID{B, 3}}, Frontiers::from_id({B, 3})},
      {"two concurrent heads", Frontiers{ID{B, 3}, ID{3, 1}}, Frontiers{ID{B, 3}, ID{3, 1}}},
      {"one id the graph lacks comes back as it is", Frontiers::from_id({9, 9}), Frontiers::from_id({9, 9})},
      {"of two, an id the graph lacks", Frontiers{ID{9, 9}, ID{B, 3}}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = dag.shrink_frontiers(c.in);
    ASSERT_EQ(got.ok(), c.out.has_value()) << c.name;
    if (got) EXPECT_EQ(*got, *c.out) << c.name << ": " << debug_string(*got);
    if (!got) EXPECT_EQ(got.error().to_string(), "The given ID (9@9) is not contained by the doc") << c.name;
  }
}

// The graph has last timestamps 5 for (A, 3), 4 for B's node, 2 for the first node of A and 0 for
// peer 3, which gives the expected order.
TEST(ChangeDag, TravelAncestorsVisitsNewestFirstAndStopsWhenAsked) {
  ChangeDag dag;
  add(dag, {A, 0}, 3, {});
  add(dag, {B, 0}, 2, Frontiers::from_id({A, 2}));
  add(dag, {3, 0}, 1, {});
  add(dag, {A, 3}, 1, Frontiers{ID{B, 1}, ID{3, 0}});
  // The node starts the walk visits when the visitor answers at_b for B's node, GoOn for the others.
  auto visited = [&](AncestorStep at_b) {
    std::vector<ID> seen;
    EXPECT_TRUE(travel_ancestors(dag, {A, 3}, [&](const DagNode& n) {
                  seen.push_back(n.id_start());
                  return n.peer == B ? at_b : AncestorStep::GoOn;
                }).ok());
    return seen;
  };
  EXPECT_EQ(visited(AncestorStep::GoOn), (std::vector<ID>{{A, 3}, {B, 0}, {A, 0}, {3, 0}}));
  EXPECT_EQ(visited(AncestorStep::Stop), (std::vector<ID>{{A, 3}, {B, 0}}));
  // Skipping B also loses the first node of A: it is reachable only through B, since the walk does
  // not follow (A, 3) back to its own peer's previous op.
  EXPECT_EQ(visited(AncestorStep::Skip), (std::vector<ID>{{A, 3}, {B, 0}, {3, 0}}));
  auto missing = travel_ancestors(dag, {7, 0}, [](const DagNode&) { return AncestorStep::GoOn; });
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), KelmErrorKind::FrontiersNotFound);
}

// The dep on (A, 4) splits A into 0..4 and 5..9, and peer 3 is a root of its own. For (A, 9) and
// (A, 5) the longer prefix is cut to the shorter. For (A, 9) and (B, 2) both lines shrink to
// timestamp 5 and step down to A 0..4.
TEST(ChangeDag, SingleMeetingPointWhereTwoHistoriesNarrowToOneLine) {
  ChangeDag dag;
  add(dag, {A, 0}, 10, {});
  add(dag, {B, 0}, 3, Frontiers::from_id({A, 4}));
  add(dag, {3, 0}, 2, {});
  struct Case {
    const char* name;
    Frontiers a, b, meet;
  };
  const Case cases[] = {
      {"a version and its ancestor on one line", Frontiers::from_id({A, 9}), Frontiers::from_id({A, 5}),
       Frontiers::from_id({A, 5})},
      {"the same, the other way round", Frontiers::from_id({A, 5}), Frontiers::from_id({A, 9}), Frontiers::from_id({A, 5})},
      {"a branch off the line meets it at its dep", Frontiers::from_id({A, 9}), Frontiers::from_id({B, 2}),
       Frontiers::from_id({A, 4})},
      {"histories that share only the empty version", Frontiers::from_id({A, 3}), Frontiers::from_id({3, 1}), Frontiers()},
      {"an id the graph lacks", Frontiers::from_id({A, 3}), Frontiers::from_id({9, 0}), Frontiers()},
  };
  for (const Case& c : cases) {
    Frontiers got = single_meeting_point(dag, c.a, c.b);
    EXPECT_EQ(got, c.meet) << c.name << ": " << debug_string(got);
  }
}

// The open transaction's runs count in the version before the commit, lookups find them, and
// its commit, or taking them back, leaves the graph as a plain change would.
TEST(ChangeDag, PendingTransactionNode) {
  ChangeDag dag;
  add(dag, {A, 0}, 3, {});
  dag.extend_pending_node(Frontiers::from_id({A, 2}), {A, 3}, 3, 2);
  // Continues the pending node at the next counter and timestamp, so the two runs form one node,
  // 3..7. It stays apart from the committed A 0..2.
  dag.extend_pending_node(Frontiers::from_id({A, 4}), {A, 5}, 5, 3);
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 8}}));
  EXPECT_EQ(dag.frontiers(), Frontiers::from_id({A, 7}));
  ASSERT_NE(dag.get_node({A, 6}), nullptr);
  EXPECT_EQ(dag.get_node({A, 6})->cnt, 3);
  EXPECT_EQ(dag.get_node({A, 6})->len, 5u);
  EXPECT_EQ(dag.get_node({A, 8}), nullptr);
  EXPECT_EQ(dag.lamport_of({A, 6}), 6u);
  EXPECT_EQ(dag.next_lamport(Frontiers::from_id({A, 6})), 7u);
  EXPECT_EQ(dag.next_lamport(dag.frontiers()), 8u);
  EXPECT_EQ(dag.node_count(), 1u);  // not in the map until the commit
  // Taking back the last two ops, then all of them.
  dag.retract_pending_node(6);
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 6}}));
  EXPECT_EQ(dag.frontiers(), Frontiers::from_id({A, 5}));
  dag.retract_pending_node(3);
  EXPECT_EQ(dag.pending_node(), nullptr);
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 3}}));
  EXPECT_EQ(dag.frontiers(), Frontiers::from_id({A, 2}));
  EXPECT_EQ(dag.next_lamport(dag.frontiers()), 3u);
  // A new peer's transaction, committed: the node joins the map and the caches are written.
  dag.extend_pending_node(dag.frontiers(), {B, 0}, 3, 4);
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 3}, {B, 4}}));
  dag.retract_pending_node(0);
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 3}}));
  dag.extend_pending_node(dag.frontiers(), {B, 0}, 3, 4);
  // The commit repeats the start, timestamp and length of the pending node; from_local marks it as
  // that transaction's commit and not as an import.
  dag.handle_new_change({B, 0}, 3, 0, Frontiers::from_id({A, 2}), 4, /*from_local=*/true);
  EXPECT_EQ(dag.pending_node(), nullptr);
  EXPECT_EQ(dag.get_node({B, 3})->len, 4u);
  EXPECT_EQ(dag.frontiers(), Frontiers::from_id({B, 3}));
  // B's ops have timestamps 3..6, so the next is 7.
  EXPECT_EQ(dag.next_lamport(dag.frontiers()), 7u);
}

// A node a reader held through a commit stays as it was while the next transactions grow their
// own; runs at a version of two heads move the frontiers as a change does.
TEST(ChangeDag, PendingNodesOfSuccessiveTransactionsAreTheirsAlone) {
  ChangeDag dag;
  dag.extend_pending_node({}, {A, 0}, 0, 2);
  // Held across the commit and all later growth; the checks after the loop show that it still has
  // its 2 ops.
  DagNodePtr held = dag.get_node({A, 1});
  dag.handle_new_change({A, 0}, 0, 0, {}, 2, /*from_local=*/true);
  // Each round is a transaction of 1 + 2 ops, starting at 2 and then at 5. Its node keeps the deps
  // of its first run, although the second run names the op just before it.
  for (Counter start : {2, 5}) {
    dag.extend_pending_node(Frontiers::from_id({A, start - 1}), {A, start}, static_cast<Lamport>(start), 1);
    dag.extend_pending_node(Frontiers::from_id({A, start}), {A, start + 1}, static_cast<Lamport>(start + 1), 2);
    EXPECT_EQ(dag.get_node({A, start + 2})->cnt, start);
    EXPECT_EQ(dag.get_node({A, start + 2})->deps, Frontiers::from_id({A, start - 1}));
    dag.handle_new_change({A, start}, static_cast<Lamport>(start), 0, Frontiers::from_id({A, start - 1}), 3, true);
  }
  EXPECT_EQ(held->cnt, 0);
  EXPECT_EQ(held->len, 2u);
  // Once committed, the three transactions join into one node of 2 + 3 + 3 ops.
  EXPECT_EQ(dag.get_node({A, 7})->len, 8u);
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 8}}));

  add(dag, {B, 0}, 2, {});
  const Frontiers both{ID{A, 7}, ID{B, 1}};
  ASSERT_EQ(dag.frontiers(), both);
  dag.extend_pending_node(both, {A, 8}, 8, 1);
  // The first run takes both heads as deps and becomes the only head, so the second run depends on
  // that op alone.
  dag.extend_pending_node(Frontiers::from_id({A, 8}), {A, 9}, 9, 2);
  EXPECT_EQ(dag.frontiers(), Frontiers::from_id({A, 10}));
  EXPECT_EQ(dag.vv(), (VersionVector{{A, 11}, {B, 2}}));
  EXPECT_EQ(dag.get_node({A, 10})->deps, both);
}

#ifndef __EMSCRIPTEN__
// Each case breaks a precondition and must stop the process with its own message. The texts are
// regular expressions, hence the escaped parentheses and plus signs.
TEST(ChangeDagDeathTest, PendingNodeMisuseStopsWithItsText) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture; each one gets a fresh graph.
    void (*run)(ChangeDag&);
    const char* text;
  };
  const Case cases[] = {
      {"a run that does not continue the node",
       [](ChangeDag& d) {
         d.extend_pending_node({}, {A, 0}, 0, 2);
         // The node covers counters 0 and 1, so the next run has to start at 2, not 3.
         d.extend_pending_node(Frontiers::from_id({A, 0}), {A, 3}, 2, 1);
       },
       "node.cnt \\+ node.len as Counter == start_id.counter"},
      {"a commit without a pending node",
       [](ChangeDag& d) { d.handle_new_change({A, 0}, 0, 0, {}, 2, true); },
       "assertion failed: self.pending_txn_node.take\\(\\).is_some\\(\\)"},
      {"an import while a transaction is open",
       [](ChangeDag& d) {
         d.extend_pending_node({}, {A, 0}, 0, 2);
         // A change without from_local counts as an import, which is refused while a pending node
         // exists.
         d.handle_new_change({B, 0}, 0, 0, {}, 1);
       },
       "assertion failed: self.pending_txn_node.is_none\\(\\)"},
      {"a commit shorter than its pending node",
       [](ChangeDag& d) {
         d.extend_pending_node({}, {A, 0}, 0, 3);
         // The node has 3 ops and the commit names 2; the lengths have to agree.
         d.handle_new_change({A, 0}, 0, 0, {}, 2, true);
       },
       "left == right. failed\n  left: 3\n right: 2"},
      {"a change whose lamport does not continue its node",
       [](ChangeDag& d) {
         d.handle_new_change({A, 0}, 0, 0, {}, 2);
         // Ops 0 and 1 have timestamps 0 and 1, so the op that extends them needs 2, and 5 leaves
         // a gap.
         d.handle_new_change({A, 2}, 5, 0, Frontiers::from_id({A, 1}), 1);
       },
       "failed: lamport is not continuous\n  left: 2\n right: 5"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          ChangeDag dag;
          c.run(dag);
        },
        c.text)
        << c.name;
  }
}
#endif

}  // namespace
}  // namespace kelm::dag_walks_test
