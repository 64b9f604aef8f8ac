/*
 * Checks the tree diff cache, the calculator in front of it and the lamport helpers they rely on.
 * A fixture builds a five-op history in which a move would form a cycle and a node is deleted and
 * restored, then asks for diffs between its versions. Diffs are compared as short strings and also
 * by applying them to a tree state. The fixture's cache is shared by the diffs within a test, so
 * each request also tests moving from wherever the previous one ended.
 */
#include "kelm/diff_calc/tree/tree_diff_cache.hpp"

#include <gtest/gtest.h>

namespace kelm::tree_diff_cache_test {
namespace {

TreeID node(Counter c) { return TreeID{1, c}; }

// Writes each item as a letter, the target's counter and, except for UnCreate, its new parent
// after "@": "C1@0" creates node 1 under node 0, "D0@D" deletes node 0. R is the root, D the
// deleted root and U a parent that does not exist.
std::string describe(const TreeDelta& delta) {
  std::string out;
  auto parent = [](const TreeParentId& p) {
    switch (p.kind()) {
      case TreeParentId::Kind::Node: return std::to_string(p.id().counter);
      case TreeParentId::Kind::Root: return std::string("R");
      case TreeParentId::Kind::Deleted: return std::string("D");
      case TreeParentId::Kind::Unexist: break;
    }
    return std::string("U");
  };
  for (const TreeDeltaItem& item : delta) {
    if (!out.empty()) out += " ";
    std::string t = std::to_string(item.target.counter);
    std::visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, tree_delta::Create>) out += "C" + t + "@" + parent(a.parent);
          if constexpr (std::is_same_v<A, tree_delta::UnCreate>) out += "U" + t;
          if constexpr (std::is_same_v<A, tree_delta::Move>) out += "M" + t + "@" + parent(a.parent);
          if constexpr (std::is_same_v<A, tree_delta::Delete>) out += "D" + t + "@" + parent(a.parent);
          if constexpr (std::is_same_v<A, tree_delta::MoveInDelete>) out += "I" + t + "@" + parent(a.parent);
        },
        item.action);
  }
  return out;
}

// One peer, one op a change: create A, create B under A, move A under B (a cycle), delete A,
// move A back under Root.
class TreeHistory : public ::testing::Test {
 protected:
  // Counters and lamports both run from 0 to 4 in this order, so version n holds the first n ops.
  void SetUp() override {
    add(TreeOpKind::Create, 0, std::nullopt, 0x80);
    add(TreeOpKind::Create, 1, node(0), 0x80);
    add(TreeOpKind::Move, 0, node(1), 0x80);
    add(TreeOpKind::Delete, 0, std::nullopt, 0x00);
    add(TreeOpKind::Move, 0, std::nullopt, 0x81);
  }
  void add(TreeOpKind kind, Counter target, std::optional<TreeID> parent, std::uint8_t pos) {
    Counter c = next_++;
    // Each op depends on the one before it, which makes the history a single chain.
    Frontiers deps = c == 0 ? Frontiers() : Frontiers::from_id(ID{1, c - 1});
    dag_.handle_new_change(ID{1, c}, Lamport(c), 0, deps, 1);
    Bytes position = kind == TreeOpKind::Delete ? Bytes{} : Bytes{pos};
    auto op = std::make_shared<TreeOpData>(TreeOpData{kind, node(target), parent, position});
    ops_.push_back(op);
    cache_.add_op(op, IdFull{1, Lamport(c), c});
  }
  // The end is exclusive: version 3 has the vector {1: 3} and its head at counter 2.
  TreeVersion at(Counter end) const {
    return TreeVersion{end == 0 ? VersionVector{} : VersionVector{{1, end}},
                       end == 0 ? Frontiers() : Frontiers::from_id(ID{1, end - 1})};
  }
  TreeDelta diff(Counter from, Counter to) { return cache_.checkout_diff(dag_, at(from), at(to)); }

  ChangeDag dag_;
  TreeDiffCache cache_;
  std::vector<std::shared_ptr<TreeOpData>> ops_;
  Counter next_ = 0;
};

TEST_F(TreeHistory, CheckoutsBetweenVersionsYieldEffectiveChanges) {
  struct Step {
    Counter from, to;
    const char* changes;
  };
  // From 5 to 0 the ops are undone newest first: undoing the move back gives D0@D, undoing the
  // delete gives C0@R with C1@0 below it, the ineffective move gives nothing, and the two
  // creations give U1 and U0.
  const Step steps[] = {
      {0, 3, "C0@R C1@0"},              // the cycle-making move is not effective
      {3, 1, "U1"},                     // back before B existed
      {1, 5, "C1@0 D0@D C0@R C1@0"},    // a restored node brings its subtree back
      {5, 5, ""},
      {5, 0, "D0@D C0@R C1@0 U1 U0"},
      {2, 4, "D0@D"},                   // the cache is brought to the start version silently first
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.from) + " -> " + std::to_string(s.to));
    EXPECT_EQ(describe(diff(s.from, s.to)), s.changes);
    // The cache must end at the target version, since the next step starts from there.
    EXPECT_EQ(cache_.current_vv(), at(s.to).vv);
  }
}

TEST_F(TreeHistory, AppliedDiffsMoveAStateBetweenAnyTwoVersions) {
  // The value at each version, from an empty state.
  std::vector<KelmValue> at_version;
  // Each reference value comes from a new cache, so that the shared cache's past cannot influence
  // it.
  for (Counter v = 0; v <= 5; ++v) {
    TreeDiffCache fresh;
    for (Counter c = 0; c < 5; ++c) fresh.add_op(ops_[c], IdFull{1, Lamport(c), c});
    TreeState s(1);
    tree_apply_diff_and_convert(s, fresh.checkout_diff(dag_, at(0), at(v)), DiffApplyMode::Checkout);
    at_version.push_back(s.get_value());
  }
  // In the final version A alone sits at the top level, with B below it.
  EXPECT_EQ(at_version[5].as_list().size(), 1u);
  for (Counter from = 0; from <= 5; ++from) {
    for (Counter to = 0; to <= 5; ++to) {
      TreeState s(1);  // at version 0; the cache is wherever the last pair left it
      tree_apply_diff_and_convert(s, diff(0, from), DiffApplyMode::Checkout);
      tree_apply_diff_and_convert(s, diff(from, to), DiffApplyMode::Checkout);
      EXPECT_EQ(s.get_value(), at_version[to]) << from << " -> " << to;
    }
  }
}

TEST_F(TreeHistory, UncreateCarriesTheAllOnesId) {
  // The result is dropped; the call merely brings the cache to version 2.
  diff(0, 2);
  TreeDelta back = diff(2, 0);
  ASSERT_EQ(back.size(), 2u);
  // Undoing runs newest first, so this is B's item. No op of B remains, hence no move id to
  // report.
  EXPECT_EQ(back[0].last_effective_move_op_id, kNoTreeMoveId);
  EXPECT_EQ(cache_.node_state(node(0)).parent, TreeParentId::unexist());
}

TEST_F(TreeHistory, EffectivenessIsDecidedAtEachApplication) {
  // The third op is stored as ineffective, so A keeps the root parent from its creation.
  diff(0, 3);
  EXPECT_EQ(cache_.node_state(node(0)).parent, TreeParentId::root());
  // Without B's creation the move of A under B has no cycle to make: B is unknown, so A moves.
  TreeDiffCache fresh;
  fresh.add_op(ops_[0], IdFull{1, 0, 0});
  EXPECT_TRUE(fresh.apply_op(TreeCacheOp{ops_[0], 1, 0, 0, false}));
  // The ancestor walk goes to B, finds no ops for it and stops without meeting A. The same op was
  // ineffective above, so the flag belongs to an application and not to the op.
  EXPECT_TRUE(fresh.apply_op(TreeCacheOp{ops_[2], 1, 2, 2, false}));
  EXPECT_EQ(fresh.node_state(node(0)).parent, TreeParentId::node(node(1)));
}

TEST(TreeDiffCalculator, CollectModesBuildChangesFromOpsAlone) {
  TreeOpData create{TreeOpKind::Create, node(1), std::nullopt, {0x80}};
  TreeOpData del{TreeOpKind::Delete, node(1), std::nullopt, {}};
  TreeOpData into_deleted{TreeOpKind::Move, node(2), kDeletedRootId, {0x80}};
  ChangeDag dag;
  TreeDiffCache cache;
  TreeDiffCalculator sorted(TreeDiffCalculator::Mode::CollectSorted);
  // Arrival order differs from lamport order on purpose, and two ops share lamport 9 so that the
  // peer must break the tie.
  sorted.apply_change(del, IdFull{2, 9, 0});
  sorted.apply_change(create, IdFull{3, 4, 0});
  sorted.apply_change(into_deleted, IdFull{1, 9, 0});
  auto r = sorted.calculate(cache, dag, {}, {});
  // Sorted by (lamport, peer) the keys are (4, 3), (9, 1), (9, 2). The move into the deleted root
  // stays a Move, because collecting looks at the op kind and not at whether the parent is
  // deleted.
  EXPECT_EQ(describe(r.diff), "C1@R M2@D D1@D");
  EXPECT_EQ(r.mode_marker, 2);

  TreeDiffCalculator plain(TreeDiffCalculator::Mode::Collect);
  plain.apply_change(del, IdFull{2, 9, 0});
  plain.apply_change(create, IdFull{3, 4, 0});
  auto p = plain.calculate(cache, dag, {}, {});
  // Without sorting, the delete keeps its place ahead of the creation.
  EXPECT_EQ(describe(p.diff), "D1@D C1@R");
  EXPECT_EQ(p.mode_marker, 3);
  EXPECT_FALSE(std::get<tree_delta::Delete>(p.diff[0].action).position.has_value());

  TreeDiffCalculator checkout(TreeDiffCalculator::Mode::Checkout);
  checkout.apply_change(create, IdFull{3, 4, 0});
  // Checkout mode ignores ops handed to it, and two empty versions have no difference to report.
  EXPECT_TRUE(checkout.calculate(cache, dag, {}, {}).diff.empty());
}

TEST(TreeDiffCache, CachedChildrenBecomeCreateItemsInOrder) {
  TreeDelta out;
  tree_children_create_items(node(9), {}, out);
  EXPECT_TRUE(out.empty());
  tree_children_create_items(node(9),
                             {{node(2), FractionalIndex::from_bytes({0x80}), IdFull{1, 4, 2}},
                              {node(3), FractionalIndex::from_bytes({0x81}), IdFull{1, 5, 3}}},
                             out);
  // Children come out in the order given; the function does not sort them.
  EXPECT_EQ(describe(out), "C2@9 C3@9");
  EXPECT_EQ(out[1].last_effective_move_op_id, (IdFull{1, 5, 3}));
}

TEST(TreeDiffCache, VersionDifferencesStartAtTheSmallestLamport) {
  ChangeDag dag;
  dag.handle_new_change(ID{1, 0}, 0, 0, {}, 5);    // p: lamports 0..4
  dag.handle_new_change(ID{2, 0}, 10, 0, {}, 1);   // q: lamport 10
  const PeerID p = 1, q = 2;
  EXPECT_EQ(dag.min_lamport_of_difference(VersionVector{{p, 5}}, VersionVector{{p, 5}}), std::nullopt);
  EXPECT_EQ(dag.min_lamport_of_difference(VersionVector{{p, 5}}, VersionVector{}), std::optional<Lamport>(0));
  EXPECT_EQ(dag.min_lamport_of_difference(VersionVector{{p, 5}}, VersionVector{{p, 3}}), std::optional<Lamport>(3));
  // Either side can supply the smallest lamport: p's op at counter 4 has lamport 4 and is missing
  // on the left, q's op has lamport 10 and is missing on the right.
  EXPECT_EQ(dag.min_lamport_of_difference(VersionVector{{p, 4}, {q, 1}}, VersionVector{{p, 5}}),
            std::optional<Lamport>(4));
  // A negative end counter covers no ops, so the vectors count as equal here although they are not
  // identical.
  EXPECT_EQ(dag.min_lamport_of_difference(VersionVector{{p, -3}}, VersionVector{}), std::nullopt);
}

TEST(TreeDiffCache, EmptyTargetFrontiersApplyNothing) {
  ChangeDag dag;
  // Having no heads gives the largest lamport, which bounds nothing; for an empty target it is the
  // version vector check in the checkout that keeps ops out.
  EXPECT_EQ(frontiers_max_lamport(Frontiers(), dag), ~Lamport(0));
}

}  // namespace
}  // namespace kelm::tree_diff_cache_test
