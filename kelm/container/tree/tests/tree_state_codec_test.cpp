#include "kelm/container/tree/tree_state_codec.hpp"

#include <gtest/gtest.h>

#include "kelm/state_codec/position_arena_codec.hpp"
#include "kelm/state_codec/state_columns.hpp"

namespace kelm::tree_state_codec_test {
namespace {

TreeID node(Counter c, PeerID p = 1) { return TreeID{p, c}; }
IdFull op(Lamport lamport, PeerID peer = 1) { return IdFull{peer, lamport, static_cast<Counter>(lamport)}; }
FractionalIndex key(std::vector<std::uint8_t> b) { return FractionalIndex::from_bytes(std::move(b)); }

void expect_same_tree(const TreeState& a, const TreeState& b) {
  EXPECT_EQ(a.get_value(), b.get_value());
  EXPECT_EQ(a.node_count(), b.node_count());
  for (auto parent : {TreeParentId::root(), TreeParentId::deleted()}) {
    auto x = a.nodes_under(parent, TraversalOrder::DepthFirstByParents);
    auto y = b.nodes_under(parent, TraversalOrder::DepthFirstByParents);
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_EQ(x[i].id, y[i].id);
      EXPECT_EQ(x[i].parent, y[i].parent);
      EXPECT_EQ(x[i].last_move_id, y[i].last_move_id);
    }
  }
}

TEST(TreeStateCodec, EmptyTreeHasItsExactBytes) {
  Bytes expected{0x00, 0x04, 0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                 0x05, 0x01, 0x02, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(encode_tree_state(TreeState(1)), expected);
  auto back = decode_tree_state(expected, 1);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(back->node_count(), 0u);
}

TEST(TreeStateCodec, DeletedSubtreesAndMissingPositionsRoundTrip) {
  TreeState t(1);
  auto root = TreeParentId::root();
  ASSERT_TRUE(t.move_node(node(1), root, op(1), key({0x80}), true).ok());
  ASSERT_TRUE(t.move_node(node(2), TreeParentId::node(node(1)), op(2), key({0x80}), true).ok());
  ASSERT_TRUE(t.move_node(node(3), root, op(3, 2), key({0x81, 0x80}), true).ok());
  ASSERT_TRUE(t.move_node(node(4, 2), root, op(4, 2), std::nullopt, true).ok());
  ASSERT_TRUE(t.move_node(node(5), TreeParentId::node(node(3)), op(5), key({0x80}), true).ok());
  ASSERT_TRUE(t.move_node(node(3), TreeParentId::deleted(), op(6), std::nullopt, true).ok());
  ASSERT_TRUE(t.move_node(node(6), TreeParentId::deleted(), op(7), key({0x7F}), false).ok());
  Bytes bytes = encode_tree_state(t);
  auto back = decode_tree_state(bytes, 1);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  expect_same_tree(t, *back);
  EXPECT_EQ(back->parent_of(node(5)), TreeParentId::node(node(3)));
  EXPECT_EQ(back->is_node_deleted(node(5)), std::optional<bool>(true));
  ASSERT_TRUE(back->entry(node(4, 2))->position.has_value());
  EXPECT_EQ(back->entry(node(4, 2))->position->to_string(), "80");
  EXPECT_FALSE(back->entry(node(1))->position->shares_bytes_with(*back->entry(node(2))->position));
  EXPECT_EQ(encode_tree_state(*back), bytes);
}

// A tree body from explicit rows: node ids (peer idx, counter) and nodes (parent code, move peer
// idx, move counter, lamport - counter, position idx).
Bytes body(std::vector<PeerID> peers, std::vector<std::array<std::int64_t, 2>> ids,
           std::vector<std::array<std::int64_t, 5>> nodes, std::vector<Bytes> positions) {
  Bytes out;
  write_uleb128(out, peers.size());
  for (PeerID p : peers) write_u64_le(out, p);
  write_uleb128(out, 4);
  std::vector<std::int64_t> c[7];
  for (auto& r : ids) {
    c[0].push_back(r[0]);
    c[1].push_back(r[1]);
  }
  std::vector<std::uint64_t> plain;
  for (auto& r : nodes) {
    for (int i = 0; i < 4; ++i) c[2 + i].push_back(r[i]);
    plain.push_back(std::uint64_t(r[4]));
  }
  auto delta = [&](int i) { return encode_delta_column(c[i].begin(), c[i].end()); };
  write_column_table(out, {delta(0), delta(1)});
  write_column_table(out, {delta(2), delta(3), delta(4), delta(5), write_plain_u64_column(plain)});
  std::vector<BytesView> views(positions.begin(), positions.end());
  write_leb128_prefixed_bytes(out, BytesView(position_arena_to_bytes(encode_position_arena(views))));
  write_uleb128(out, 0);
  return out;
}

TEST(TreeStateCodec, SiblingsStoredInDescendingOrderAreSorted) {
  Bytes descending = body({1}, {{0, 1}, {0, 2}}, {{0, 0, 2, 0, 1}, {0, 0, 1, 0, 0}}, {{0x80}, {0x81}});
  Bytes ascending = body({1}, {{0, 2}, {0, 1}}, {{0, 0, 1, 0, 0}, {0, 0, 2, 0, 1}}, {{0x80}, {0x81}});
  auto a = decode_tree_state(descending, 1);
  auto b = decode_tree_state(ascending, 1);
  ASSERT_TRUE(a.ok()) << a.error().to_string();
  ASSERT_TRUE(b.ok());
  expect_same_tree(*a, *b);
  EXPECT_EQ(a->children(TreeParentId::root())[0].id, node(2));
}

TEST(TreeStateCodec, MalformedBodiesAreRefusedWithTheirTexts) {
  const std::pair<Bytes, const char*> cases[] = {
      {body({1}, {{0, 1}, {0, 2}}, {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}}, {{0x80}}),
       "Decode tree state failed: duplicate sibling position"},
      {body({1}, {{0, 1}}, {{3, 0, 1, 0, 0}}, {{0x80}}), "Decode tree state failed: parent index out of range"},
      {body({1}, {{0, 1}, {0, 1}}, {{0, 0, 1, 0, 0}, {0, 0, 2, 0, 0}}, {{0x80}}),
       "Decode tree state failed: duplicate node id"},
      {body({1}, {{0, 1}}, {{0, 0, 1, 0, 0}, {0, 0, 2, 0, 0}}, {{0x80}}),
       "Decode tree state failed: node id/node length mismatch"},
      {body({1}, {{1, 1}}, {{0, 0, 1, 0, 0}}, {{0x80}}), "Decode tree state failed: peer index out of range"},
      {body({1}, {{0, -1}}, {{0, 0, 1, 0, 0}}, {{0x80}}), "Decode tree state failed: negative counter"},
      {body({1}, {{0, 1}}, {{0, 1, 1, 0, 0}}, {{0x80}}), "Decode tree state failed: peer index out of range"},
      {body({1}, {{0, 1}}, {{0, 0, 5, -6, 0}}, {{0x80}}), "Decode tree state failed: negative lamport"},
      {body({1}, {{0, 1}}, {{0, 0, 2147483647, 1, 0}}, {{0x80}}), "Decode tree state failed: lamport overflow"},
      {body({1}, {{0, 1}}, {{0, 0, 1, 0, 1}}, {{0x80}}), "Decode tree state failed: fractional index out of range"},
      {body({1}, {{0, 1}}, {{2, 0, 1, 0, 0}}, {{0x80}}), "Decode tree state failed: parent cycle"},
      {body({1}, {{0, 1}, {0, 2}}, {{3, 0, 1, 0, 0}, {2, 0, 2, 0, 0}}, {{0x80}}), "Decode tree state failed: parent cycle"},
      {Bytes{0x02, 1, 2, 3, 4, 5, 6, 7, 8}, "Decode tree state failed: truncated peer table"},
      {Bytes{0x00, 0x03}, "Decode tree state failed: invalid metadata: Column reader failed: Deserialization of a "
                          "record failed"},
      {Bytes{0x00, 0x04, 0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x01, 0x01, 0x00, 0x01,
             0x00, 0x00},
       "Decode tree state failed: invalid metadata: Column reader failed: Deserialization of a record failed"},
  };
  for (const auto& [bytes, text] : cases) {
    auto r = decode_tree_state(bytes, 1);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().kind(), KelmErrorKind::DecodeError);
    EXPECT_EQ(r.error().text(), text);
  }
}

TEST(TreeStateCodec, StoredKeysWithNoRoomBetweenThemAreRespacedOnInsert) {
  // Siblings 80 and 80 00: nothing sorts strictly between them.
  Bytes bytes = body({1}, {{0, 1}, {0, 2}}, {{0, 0, 1, 0, 0}, {0, 0, 2, 0, 1}}, {{0x80}, {0x80, 0x00}});
  auto t = decode_tree_state(bytes, 1);
  ASSERT_TRUE(t.ok()) << t.error().to_string();
  PositionPlan plan = t->generate_position_at(node(3), TreeParentId::root(), 1, DisabledPositionPolicy::Refuse);
  ASSERT_EQ(plan.kind, PositionPlan::Kind::Respace);
  for (auto& [id, k] : plan.respace) {
    ASSERT_TRUE(t->move_node(id, TreeParentId::root(), op(10), k, true).ok());
  }
  const auto& kids = t->children(TreeParentId::root());
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0].id, node(1));
  EXPECT_EQ(kids[1].id, node(3));
  EXPECT_EQ(kids[2].id, node(2));
  auto again = decode_tree_state(encode_tree_state(*t), 1);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->get_value(), t->get_value());
}

DecodedTreeNode decoded(Counter id, TreeParentId parent, std::vector<std::uint8_t> pos, Lamport lamport, PeerID peer) {
  return DecodedTreeNode{node(id), parent, key(std::move(pos)), IdFull{peer, lamport, 0}};
}

TEST(TreeSiblingOrder, OnlyNeighboursAmongSiblingsAreCompared) {
  auto root = TreeParentId::root();
  auto under = TreeParentId::node(node(9));
  struct Case {
    const char* name;
    std::vector<DecodedTreeNode> nodes;
    int result;  // 1 in order, 0 out of order, -1 duplicate
  };
  const Case cases[] = {
      {"ascending", {decoded(1, root, {0x80}, 1, 1), decoded(2, root, {0x81}, 1, 1)}, 1},
      {"reverse", {decoded(1, root, {0x81}, 1, 1), decoded(2, root, {0x80}, 1, 1)}, 0},
      {"duplicate", {decoded(1, root, {0x80}, 1, 1), decoded(2, root, {0x80}, 1, 1)}, -1},
      {"peer breaks a tie", {decoded(1, root, {0x80}, 1, 1), decoded(2, root, {0x80}, 1, 2)}, 1},
      {"lamport before peer", {decoded(1, root, {0x80}, 2, 1), decoded(2, root, {0x80}, 1, 2)}, 0},
      {"empty before any", {decoded(1, root, {}, 5, 5), decoded(2, root, {0x01}, 1, 1)}, 1},
      {"prefix first", {decoded(1, root, {0x80}, 5, 5), decoded(2, root, {0x80, 0x00}, 1, 1)}, 1},
      {"other parents never meet", {decoded(1, root, {0x80}, 1, 1), decoded(2, under, {0x80}, 1, 1)}, 1},
      {"duplicate after disorder",
       {decoded(1, root, {0x81}, 1, 1), decoded(2, root, {0x80}, 1, 1), decoded(3, root, {0x80}, 1, 1)}, -1},
      {"A B C with C equal to A",
       {decoded(1, root, {0x80}, 1, 1), decoded(2, root, {0x81}, 1, 1), decoded(3, root, {0x80}, 1, 1)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = check_tree_sibling_order(c.nodes);
    if (c.result < 0) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text(), "Decode tree state failed: duplicate sibling position");
    } else {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(*r, c.result == 1);
    }
  }
  // After sorting, the A B C case puts A and C side by side and fails.
  Bytes abc = body({1}, {{0, 1}, {0, 2}, {0, 3}}, {{0, 0, 1, 0, 0}, {0, 0, 1, 0, 1}, {0, 0, 1, 0, 0}}, {{0x80}, {0x81}});
  EXPECT_EQ(decode_tree_state(abc, 1).error().text(), "Decode tree state failed: duplicate sibling position");
}

}  // namespace
}  // namespace kelm::tree_state_codec_test
