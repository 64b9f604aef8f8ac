#include "kelm/container/tree/tree_state.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kelm::tree_state_test {
namespace {

TreeID node(Counter c) { return TreeID{1, c}; }
IdFull op(Lamport lamport, PeerID peer = 1) { return IdFull{peer, lamport, static_cast<Counter>(lamport)}; }
OptKey key(const std::string& hex) {
  KeyBytes b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return FractionalIndex::from_bytes(b);
}
std::vector<TreeID> ids(const TreeState& t, TreeParentId p) {
  std::vector<TreeID> out;
  for (auto& e : t.children(p)) out.push_back(e.id);
  return out;
}

TEST(TreeState, ChecksRefuseCyclesAndMissingParentsWithoutChange) {
  TreeState t(1);
  auto root = TreeParentId::root();
  ASSERT_TRUE(t.move_node(node(1), root, op(1), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(2), TreeParentId::node(node(1)), op(2), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(3), TreeParentId::node(node(2)), op(3), key("80"), true).ok());
  struct Row {
    TreeID target;
    TreeParentId parent;
    std::string error;
  };
  const Row rows[] = {
      {node(1), TreeParentId::node(node(1)), "CyclicMoveError"},
      {node(1), TreeParentId::node(node(3)), "CyclicMoveError"},
      {node(2), TreeParentId::node(node(9)), "TreeNodeParentNotFound"},
  };
  for (const Row& r : rows) {
    auto result = t.move_node(r.target, r.parent, op(10), key("80"), true);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().debug_string().find(r.error), std::string::npos) << result.error().debug_string();
    EXPECT_EQ(t.parent_of(node(1)), root);
    EXPECT_EQ(t.parent_of(node(2)), TreeParentId::node(node(1)));
  }
  EXPECT_TRUE(t.is_ancestor_of(node(1), TreeParentId::node(node(3))));
  EXPECT_FALSE(t.is_ancestor_of(node(3), TreeParentId::node(node(1))));
  // Deleting the top node deletes its subtree but keeps its shape.
  ASSERT_TRUE(t.move_node(node(1), TreeParentId::deleted(), op(11), std::nullopt, true).ok());
  EXPECT_EQ(t.is_node_deleted(node(3)), std::optional<bool>(true));
  EXPECT_EQ(t.is_node_deleted(node(42)), std::nullopt);
  EXPECT_EQ(t.index_of(node(1)), std::nullopt);
  EXPECT_EQ(t.index_of(node(3)), std::optional<std::size_t>(0));
  EXPECT_TRUE(t.get_value().as_list().empty());
}

TEST(TreeState, SiblingsOrderByKeyThenLamportThenPeer) {
  TreeState t(1);
  auto root = TreeParentId::root();
  ASSERT_TRUE(t.move_node(node(1), root, op(5, 2), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(2), root, op(5, 1), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(3), root, op(4, 9), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(4), root, op(1), key("8080"), true).ok());
  ASSERT_TRUE(t.move_node(node(5), root, op(1), key("7F"), true).ok());
  EXPECT_EQ(ids(t, root), (std::vector<TreeID>{node(5), node(3), node(2), node(1), node(4)}));
  EXPECT_EQ(t.index_of(node(1)), std::optional<std::size_t>(3));
}

TEST(TreeState, PositionGenerationRespacesEqualNeighbours) {
  TreeState t(1);
  auto root = TreeParentId::root();
  auto first = t.generate_position_at(node(1), root, 0, DisabledPositionPolicy::Refuse);
  ASSERT_EQ(first.kind, PositionPlan::Kind::Single);
  EXPECT_EQ(first.single->to_string(), "80");
  // Three siblings that share the key 80, then one at 8180.
  ASSERT_TRUE(t.move_node(node(1), root, op(1), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(2), root, op(2), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(3), root, op(3), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(4), root, op(4), key("8180"), true).ok());
  auto plan = t.generate_position_at(node(9), root, 1, DisabledPositionPolicy::Refuse);
  ASSERT_EQ(plan.kind, PositionPlan::Kind::Respace);
  ASSERT_EQ(plan.respace.size(), 3u);
  EXPECT_EQ(plan.respace[0].first, node(9));
  EXPECT_EQ(plan.respace[1].first, node(2));
  EXPECT_EQ(plan.respace[2].first, node(3));
  FractionalIndex lo = *key("80"), hi = *key("8180");
  EXPECT_LT(lo, plan.respace[0].second);
  EXPECT_LT(plan.respace[0].second, plan.respace[1].second);
  EXPECT_LT(plan.respace[1].second, plan.respace[2].second);
  EXPECT_LT(plan.respace[2].second, hi);
  auto single = t.generate_position_at(node(9), root, 4, DisabledPositionPolicy::Refuse);
  EXPECT_EQ(single.single->to_string(), "8280");
  // Stored neighbours with no key between them are re-spaced instead of failing.
  TreeState odd(1);
  ASSERT_TRUE(odd.move_node(node(1), root, op(1), key("80"), true).ok());
  ASSERT_TRUE(odd.move_node(node(2), root, op(2), key("8000"), true).ok());
  auto fixed = odd.generate_position_at(node(9), root, 1, DisabledPositionPolicy::Refuse);
  ASSERT_EQ(fixed.kind, PositionPlan::Kind::Respace);
  EXPECT_LT(*key("80"), fixed.respace[0].second);
  EXPECT_LT(fixed.respace[0].second, fixed.respace[1].second);
}

TEST(TreeState, DisabledGenerationFollowsThePolicyAndJitterIsSeededByPeer) {
  TreeState t(1);
  t.disable_fractional_index();
  auto root = TreeParentId::root();
  EXPECT_EQ(t.generate_position_at(node(1), root, 0, DisabledPositionPolicy::Refuse).kind,
            PositionPlan::Kind::NotEnabled);
  EXPECT_EQ(t.generate_position_at(node(1), root, 0, DisabledPositionPolicy::UseDefault).single->to_string(), "80");
  EXPECT_EQ(t.generate_position_at(node(1), root, 0, DisabledPositionPolicy::GenerateWithoutJitter).single->to_string(),
            "80");
  TreeState a(77), b(77);
  a.disable_fractional_index();
  b.disable_fractional_index();
  a.enable_fractional_index(4);
  b.enable_fractional_index(4);
  auto ka = a.generate_position_at(node(1), root, 0, DisabledPositionPolicy::Refuse).single;
  auto kb = b.generate_position_at(node(1), root, 0, DisabledPositionPolicy::Refuse).single;
  EXPECT_EQ(*ka, *kb);
  EXPECT_EQ(ka->bytes().size(), 5u);
  EXPECT_EQ(ka->bytes()[0], 0x80);
}

TEST(TreeState, ValueListsLiveNodesInSiblingOrder) {
  TreeState t(1);
  auto root = TreeParentId::root();
  ASSERT_TRUE(t.move_node(node(1), root, op(1), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(2), TreeParentId::node(node(1)), op(2), key("80"), true).ok());
  ASSERT_TRUE(t.move_node(node(3), root, op(3), key("7F80"), true).ok());
  KelmValue v = t.get_value();
  ASSERT_EQ(v.as_list().size(), 2u);
  const KelmMap& top = v.as_list()[0].as_map();
  EXPECT_EQ(top.at("id"), KelmValue::string("3@1"));
  EXPECT_TRUE(top.at("parent").is_null());
  EXPECT_EQ(top.at("fractional_index"), KelmValue::string("7F80"));
  EXPECT_EQ(top.at("index"), KelmValue(std::int64_t{0}));
  EXPECT_EQ(top.size(), 6u);
  const KelmMap& second = v.as_list()[1].as_map();
  ASSERT_EQ(second.at("children").as_list().size(), 1u);
  const KelmMap& child = second.at("children").as_list()[0].as_map();
  EXPECT_EQ(child.at("parent"), KelmValue::string("1@1"));
  EXPECT_EQ(child.at("meta"), KelmValue::container(ContainerID::normal(ID{1, 2}, ContainerType::map())));
  auto bfs = t.nodes_under(root, TraversalOrder::BreadthFirst);
  ASSERT_EQ(bfs.size(), 3u);
  EXPECT_EQ(bfs[0].id, node(3));
  EXPECT_EQ(bfs[1].id, node(1));
  EXPECT_EQ(bfs[2].id, node(2));
}

// Random checked moves never create a cycle and keep every node in exactly one sibling set.
TEST(TreeState, RandomCheckedMovesKeepTheTreeAcyclic) {
  std::mt19937 rng(5);
  TreeState t(1);
  Lamport lamport = 1;
  for (int step = 0; step < 3000; ++step) {
    TreeID target = node(static_cast<Counter>(rng() % 40));
    TreeParentId parent = rng() % 5 == 0 ? TreeParentId::root()
                          : rng() % 9 == 0 ? TreeParentId::deleted()
                                          : TreeParentId::node(node(static_cast<Counter>(rng() % 40)));
    std::size_t n = t.children(parent).size();
    auto plan = t.generate_position_at(target, parent, n ? rng() % (n + 1) : 0, DisabledPositionPolicy::Refuse);
    OptKey pos = plan.kind == PositionPlan::Kind::Single ? plan.single : plan.respace[0].second;
    bool ok = t.move_node(target, parent, op(lamport++), pos, true).ok();
    if (ok && plan.kind == PositionPlan::Kind::Respace) {
      for (std::size_t i = 1; i < plan.respace.size(); ++i) {
        ASSERT_TRUE(t.move_node(plan.respace[i].first, parent, op(lamport++), plan.respace[i].second, true).ok());
      }
    }
  }
  std::size_t listed = t.nodes_under(TreeParentId::root(), TraversalOrder::DepthFirstByParents).size() +
                       t.nodes_under(TreeParentId::deleted(), TraversalOrder::DepthFirstByParents).size();
  EXPECT_EQ(listed, t.node_count());
  for (Counter c = 0; c < 40; ++c) {
    if (t.contains(node(c))) EXPECT_TRUE(t.is_node_deleted(node(c)).has_value());
  }
}

}  // namespace
}  // namespace kelm::tree_state_test
