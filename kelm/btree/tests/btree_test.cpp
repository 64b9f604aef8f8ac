/*
 * Exercises the B-tree with pieces that carry a length and an id, aggregated into a summed length
 * and a count. One test pins position lookups on a small fixed tree, one replays random edits on
 * the tree and on a vector side by side, and one covers filtered visits, copying and draining.
 * Leaf handles returned by inserts are kept and used to address elements later.
 */
#include "kelm/btree/btree.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kelm::btree_test {
namespace {

struct Piece {
  std::uint64_t len;
  int id;
};
struct PieceAgg {
  std::uint64_t len = 0;
  std::uint64_t count = 0;
  PieceAgg& operator+=(const PieceAgg& o) {
    len += o.len;
    count += o.count;
    return *this;
  }
  friend bool operator==(const PieceAgg& a, const PieceAgg& b) {
    return a.len == b.len && a.count == b.count;
  }
};
struct PieceTraits {
  using Agg = PieceAgg;
  // A piece counts as 1 whatever its length, so a zero-length piece adds to count but takes up no
  // room in positions measured by len.
  static Agg measure(const Piece& p) { return {p.len, 1}; }
};
using Tree = BTree<Piece, PieceTraits>;
auto by_len = [](const PieceAgg& a) { return a.len; };

std::vector<int> ids(const Tree& t) {
  std::vector<int> out;
  t.for_each([&](Leaf, const Piece& p) { out.push_back(p.id); });
  return out;
}

TEST(BTree, FindIsLeftOrRightBiasedAndSkipsEmptyElements) {
  Tree t;
  EXPECT_FALSE(t.find(0, by_len).has_value());
  Leaf a = t.push_back({3, 1});
  Leaf empty = t.push_back({0, 2});
  Leaf c = t.push_back({2, 3});
  struct Row {
    std::uint64_t pos;
    Bias bias;
    Leaf leaf;
    std::uint64_t offset;
    bool inside;
  };
  // The lengths 3, 0, 2 put a at 0..3, the empty piece at 3 and c at 3..5. Position 3 is the
  // shared boundary: Left gives the start of c, Right and End give the end of a, and none of them
  // stops on the empty piece. Past the end the offset still counts from the start of c, so 9 gives
  // 9 - 3 = 6 with inside false.
  const Row rows[] = {
      {0, Bias::Left, a, 0, true},   {2, Bias::Left, a, 2, true},
      {3, Bias::Left, c, 0, true},   {3, Bias::Right, a, 3, true},
      {4, Bias::Right, c, 1, true},  {5, Bias::Left, c, 2, false},
      {5, Bias::Right, c, 2, true},  {9, Bias::Left, c, 6, false},
      {0, Bias::Right, a, 0, true},  {3, Bias::End, a, 3, true},
      {0, Bias::End, a, 0, true},
  };
  for (const Row& r : rows) {
    auto f = t.find(r.pos, by_len, r.bias);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->leaf, r.leaf) << r.pos;
    EXPECT_EQ(f->offset, r.offset) << r.pos;
    EXPECT_EQ(f->inside, r.inside) << r.pos;
  }
  EXPECT_EQ(t.prefix(c, by_len), 3u);
  EXPECT_EQ(t.prefix(empty, by_len), 3u);
}

// Random edits checked against a plain vector: order, aggregates, handles, neighbours.
TEST(BTree, RandomEditsAgreeWithAVectorModel) {
  // The fixed seed replays the same edits on each run, so a failing step can be reproduced.
  std::mt19937 rng(12345);
  Tree t;
  // Handles stay in the model across later edits, so the test also requires that changing one
  // element leaves the handles of the others valid.
  std::vector<std::pair<Leaf, Piece>> model;
  int next_id = 0;
  for (int step = 0; step < 4000; ++step) {
    // Values 0-4 insert, 5-7 remove and 8-9 change a length, so the tree grows by about one
    // element every five steps.
    int op = static_cast<int>(rng() % 10);
    if (model.empty() || op < 5) {
      Piece p{rng() % 5, next_id++};
      std::size_t at = model.empty() ? 0 : rng() % (model.size() + 1);
      Leaf l;
      if (at == model.size()) {
        // Appending takes one of several equivalent routes, so push_back, push_front on an empty
        // tree and insert_after the last leaf must all agree with the model.
        l = (rng() & 1) ? t.push_back(p) : (model.empty() ? t.push_front(p) : t.insert_after(model.back().first, p));
      } else {
        l = t.insert_before(model[at].first, p);
      }
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), {l, p});
    } else if (op < 8) {
      std::size_t at = rng() % model.size();
      EXPECT_EQ(t.remove(model[at].first)->id, model[at].second.id);
      EXPECT_EQ(t.get(model[at].first), nullptr);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      std::size_t at = rng() % model.size();
      std::uint64_t len = rng() % 7;
      t.update(model[at].first, [&](Piece& p) { p.len = len; });
      model[at].second.len = len;
    }
    if (step % 97 == 0 || model.size() < 3) {
      ASSERT_TRUE(t.check_invariants());
      std::vector<int> want;
      std::uint64_t total = 0;
      for (auto& [l, p] : model) {
        want.push_back(p.id);
        EXPECT_EQ(t.prefix(l, by_len), total);
        total += p.len;
      }
      ASSERT_EQ(ids(t), want);
      EXPECT_EQ(t.total().len, total);
      EXPECT_EQ(t.size(), model.size());
      if (!model.empty()) {
        std::size_t i = rng() % model.size();
        auto nx = t.next(model[i].first);
        auto pv = t.prev(model[i].first);
        EXPECT_EQ(nx.has_value(), i + 1 < model.size());
        EXPECT_EQ(pv.has_value(), i > 0);
        if (nx) EXPECT_EQ(*nx, model[i + 1].first);
        if (pv) EXPECT_EQ(*pv, model[i - 1].first);
        std::size_t j = rng() % model.size();
        int cmp = t.compare(model[i].first, model[j].first);
        EXPECT_EQ(cmp < 0, i < j);
        EXPECT_EQ(cmp == 0, i == j);
        // With a total of 0 the modulo would divide by zero, so position 0 is used.
        std::uint64_t pos = total ? rng() % total : 0;
        auto f = t.find(pos, by_len);
        // This linear scan is the reference for find with its default bias: it skips pieces ending
        // at or before pos, empty ones included. Lengths 3, 0, 2 with pos 3 stop at k = 2 with
        // offset 0.
        std::uint64_t before = 0;
        std::size_t k = 0;
        while (k < model.size() && before + model[k].second.len <= pos) before += model[k++].second.len;
        if (k < model.size()) {
          EXPECT_EQ(f->leaf, model[k].first);
          EXPECT_EQ(f->offset, pos - before);
        }
      }
    }
  }
}

TEST(BTree, VisitWhereEntersOnlyCountedSubtrees) {
  Tree t;
  // Only multiples of ten have a length, so the predicate on the aggregate must leave out the
  // other ninety pieces.
  for (int i = 0; i < 100; ++i) t.push_back({static_cast<std::uint64_t>(i % 10 == 0 ? 1 : 0), i});
  std::vector<int> seen;
  t.visit_where([](const PieceAgg& a) { return a.len > 0; },
                [&](Leaf, const Piece& p) { seen.push_back(p.id); });
  EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
  Tree copy = t;
  EXPECT_EQ(ids(copy), ids(t));
  while (auto f = copy.first()) copy.remove(*f);
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(copy.check_invariants());
  // A tree emptied one leaf at a time must still accept new elements and total them from zero.
  copy.push_back({4, 1});
  EXPECT_EQ(copy.total().len, 4u);
}

}  // namespace
}  // namespace kelm::btree_test
