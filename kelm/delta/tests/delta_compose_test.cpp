/*
 * Checks rope composition and the item rules beneath it, first with worked cases and then against
 * a naive model. The worked cases build ropes with from_items, change them in place and compare
 * the compact form that show prints. The random test applies two deltas in turn to a list of
 * styled characters and expects the composed rope to produce the same list from the same source.
 * Its generator has a constant seed, so a failing round comes up again on the next run.
 */
#include <gtest/gtest.h>

#include <random>

#include "kelm/delta/tests/delta_test_support.hpp"

namespace kelm {
// Named: the helpers it takes in must not reach other tests batched into one unit with it.
namespace delta_compose_test {
using namespace kelm::testing;
// The support's, not kelm::Styles, which a batch may bring in beside it.
using testing::Styles;

Styles st(const std::string& key, int v) { return Styles{{{key, v}}}; }

TEST(DeltaCompose, WorkedCompositions) {
  struct Row {
    std::vector<TextItem> first, second;
    std::string result;
  };
  // In the last row the second delta keeps "a", then replaces two elements with "Q". The first of
  // those is the inserted "b", which cancels out; the other belongs to the source and becomes D1.
  // One of the two retained elements is left, giving R1.
  const Row rows[] = {
      {{}, {R(1), I("x", 2)}, "R1 I(x,-2)"},
      {{D(2)}, {R(3)}, "D2 R3"},
      {{R(3)}, {}, "R3"},
      {{R(3)}, {R(5)}, "R5"},
      {{I("abc")}, {R(1), D(1)}, "I(ac)"},
      {{R(5)}, {R(1), D(2)}, "R1 D2 R2"},
      {{R(2), I("xy"), R(3)}, {R(1), D(4)}, "R1 D2 R2"},
      {{D(2), R(3)}, {D(1)}, "D3 R2"},
      {{R(2)}, {D(5)}, "D5"},
      {{R(2)}, {R(2), I("ab")}, "R2 I(ab)"},
      {{R(2)}, {R(4), I("ab")}, "R4 I(ab)"},
      {{I("ab", 0, st("bold", 1))}, {R(2, st("italic", 1))}, "I(ab){bold=1,italic=1}"},
      {{I("ab", 0, st("bold", 1))}, {R(2, st("bold", 0))}, "I(ab){bold=0}"},
      {{R(4)}, {R(1), I("zz", 2)}, "R1 I(zz,-2) R1"},
      {{I("ab"), R(2)}, {R(1), I("Q", 2)}, "I(a) D1 I(Q) R1"},
  };
  for (const Row& r : rows) {
    TextRope rope = TextRope::from_items(r.first);
    // Composition rewrites the rope, so the failure text below prints the row's inputs instead.
    delta_rope_compose(rope, TextRope::from_items(r.second));
    EXPECT_EQ(show(rope), r.result) << show(r.first) << " + " << show(r.second);
    EXPECT_TRUE(rope.tree().check_invariants());
  }
}

TEST(DeltaCompose, TrailingRetainsAndInsertAt) {
  // The styled retain at the end changes its elements, so it must stay, and the plain R3 before it
  // is then no longer trailing.
  TextRope a = TextRope::from_items({I("a"), R(3), R(2, st("bold", 1))});
  delta_rope_drop_trailing_retains(a);
  EXPECT_EQ(show(a), "I(a) R3 R2{bold=1}");
  TextRope b = TextRope::from_items({I("a"), R(3)});
  delta_rope_drop_trailing_retains(b);
  EXPECT_EQ(show(b), "I(a)");
  TextRope empty;
  delta_rope_drop_trailing_retains(empty);
  EXPECT_TRUE(empty.is_empty());
  TextRope c;
  // Position 3 lies past the end of an empty rope, so a retain of 3 is put in first.
  delta_rope_insert_at(c, 3, StringSlice::owned("x"));
  EXPECT_EQ(show(c), "R3 I(x)");
  // The rope now has data length 4 (3 kept, 1 inserted), so reaching position 6 takes a further
  // R2.
  delta_rope_delete_at(c, 6, 2);
  EXPECT_EQ(show(c), "R3 I(x) R2 D2");
}

TEST(DeltaRope, FindDataPosAndAppendRules) {
  TextRope rope = TextRope::from_items({R(3), I("ab")});
  struct Row {
    std::uint64_t pos, offset;
    bool inside;
    bool on_insert;
  };
  // Position 3 is a boundary and resolves to the start of the insert, not the end of the retain.
  // Position 5 is the end, so it is not inside. Position 9 is 4 past the end and still yields the
  // last leaf, with offset 2 + 4 = 6.
  const Row rows[] = {{3, 0, true, true}, {5, 2, false, true}, {9, 6, false, true}, {1, 1, true, false}};
  for (const Row& r : rows) {
    auto c = rope.find_data_pos(r.pos);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->offset, r.offset) << r.pos;
    EXPECT_EQ(c->inside, r.inside) << r.pos;
    EXPECT_EQ(rope.tree().get(c->leaf)->is_replace(), r.on_insert) << r.pos;
  }
  EXPECT_FALSE(TextRope().find_data_pos(0).has_value());
  // A deletion has no data length, so position 3 passes the whole retain and lands on the deletion
  // without being inside it.
  TextRope del = TextRope::from_items({R(3), D(2)});
  auto c = del.find_data_pos(3);
  EXPECT_TRUE(del.tree().get(c->leaf)->is_pure_deletion());
  EXPECT_FALSE(c->inside);

  TextRope r2 = TextRope::from_items({I("q", 0, st("b", 1))});
  // Zero lengths and empty text return early, so no empty items get into the rope.
  r2.append_retain(0);
  r2.append_insert(StringSlice::owned(""));
  r2.append_delete(0);
  EXPECT_EQ(show(r2), "I(q){b=1}");
  // A deletion after a replace is added to that item's count; after the retain below it becomes an
  // item of its own.
  r2.append_delete(2);
  EXPECT_EQ(show(r2), "I(q,-2){b=1}");
  r2.append_retain(1);
  r2.append_delete(1);
  EXPECT_EQ(show(r2), "I(q,-2){b=1} R1 D1");
}

TEST(DeltaItem, SplitRules) {
  struct Row {
    std::uint64_t at;
    std::string left, right;
  };
  // The item spans 3 characters and then 2 deletions. A cut inside the text sends the whole
  // deletion to the right part; a cut at 4 falls one past the text and divides the deletion 1 and
  // 1.
  const Row rows[] = {{1, "I(a)", "I(bc,-2)"}, {3, "I(abc)", "D2"}, {4, "I(abc,-1)", "D1"}};
  for (const Row& r : rows) {
    TextItem item = I("abc", 2);
    TextItem tail = item.split(r.at);
    EXPECT_EQ(show({item}), r.left);
    EXPECT_EQ(show({tail}), r.right);
  }
  // Pure deletions absorb each other whatever their styles; styled empties never merge.
  TextItem a = TextItem::replace(StringSlice::make_empty(), st("b", 1), 2);
  TextItem b = TextItem::replace(StringSlice::make_empty(), st("i", 1), 3);
  EXPECT_FALSE(a.mergeable_with(b));
  // An empty result means the item was taken in, here adding 3 to the 2 already deleted; a
  // returned item would mean refusal.
  EXPECT_FALSE(a.try_absorb(0, b).has_value());
  EXPECT_EQ(a.del, 5u);
}

TEST(DeltaItem, SharedSlicesJoinOnlyWhenAdjacent) {
  AppendOnlyBytes buf;
  auto [s1, e1] = buf.append("ab");
  auto [s2, e2] = buf.append("cd");
  TextItem x = TextItem::replace(StringSlice::shared(buf, s1, e1));
  TextItem y = TextItem::replace(StringSlice::shared(buf, s2, e2));
  // The slices cover bytes 0 to 2 and 2 to 4, so only x followed by y is contiguous.
  EXPECT_TRUE(x.mergeable_with(y));
  EXPECT_FALSE(y.mergeable_with(x));
  EXPECT_TRUE(x.try_absorb(1, y).has_value());  // shared slices refuse insertion
  TextRope rope = TextRope::from_items({y});
  // Absorption is refused first, then the boundary merge moves the start of the existing leaf
  // back, so no second leaf appears.
  rope.insert_items_at(0, {x});  // joins in front
  ASSERT_EQ(rope.items().size(), 1u);
  EXPECT_EQ(rope.items()[0].value.bytes(), "abcd");
}

// Composition agrees with applying both deltas in turn, on random deltas.
TEST(DeltaCompose, AgreesWithApplyingInTurn) {
  std::mt19937 rng(2024);
  auto random_delta = [&](std::size_t source_len) {
    std::vector<TextItem> items;
    std::size_t used = 0;
    int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      int kind = static_cast<int>(rng() % 4);
      // Retains and deletions are limited to the source elements still unused, so a delta never
      // runs past its source. Insertions need no room and remain possible when it is used up.
      std::size_t room = source_len - used;
      if (kind == 0 && room) {
        std::size_t len = 1 + rng() % room;
        Styles s = rng() % 3 == 0 ? st(rng() % 2 ? "b" : "i", static_cast<int>(rng() % 3)) : Styles{};
        items.push_back(R(len, s));
        used += len;
      } else if (kind == 1) {
        std::string text(1 + rng() % 3, static_cast<char>('a' + rng() % 26));
        std::size_t del = room ? rng() % (room + 1) : 0;
        items.push_back(I(text, del, rng() % 4 == 0 ? st("b", 1) : Styles{}));
        used += del;
      } else if (kind == 2 && room) {
        std::size_t del = 1 + rng() % room;
        items.push_back(D(del));
        used += del;
      }
    }
    return items;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<Unit> src;
    std::size_t n = rng() % 8;
    // Source units are distinct capitals and inserted text is lowercase, so a lost or misplaced
    // unit shows in the comparison.
    for (std::size_t i = 0; i < n; ++i) src.push_back({static_cast<char>('A' + i), {}});
    std::vector<TextItem> a = random_delta(src.size());
    std::vector<Unit> mid = apply_delta(src, a);
    // The second delta acts on the output of the first, so it is sized by mid, not by src.
    std::vector<TextItem> b = random_delta(mid.size());
    TextRope rope = TextRope::from_items(a);
    delta_rope_compose(rope, TextRope::from_items(b));
    ASSERT_TRUE(rope.tree().check_invariants());
    ASSERT_EQ(apply_delta(src, rope.items()), apply_delta(mid, b)) << show(a) << " + " << show(b) << " = " << show(rope);
  }
}

}  // namespace delta_compose_test
}  // namespace kelm
