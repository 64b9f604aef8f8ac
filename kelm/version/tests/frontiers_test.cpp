/*
 * Walks Frontiers through its one-head and map forms, its sharing between copies, the update after
 * a new change, and its bytes.
 */
#include <gtest/gtest.h>

#include "kelm/version/frontiers.hpp"

namespace kelm::frontiers_test {
namespace {

constexpr PeerID A = 1, B = 2, C = 3;

TEST(FrontiersForms, PushAndRemove) {
  Frontiers f;
  f.push({A, 5});
  f.push({A, 3});
  EXPECT_EQ(f.as_single(), (ID{A, 5}));
  f.push({B, 1});
  EXPECT_EQ(f.len(), 2u);
  EXPECT_FALSE(f.as_single());
  // A's head is 5, not 4, so nothing is removed.
  f.remove({A, 4});
  EXPECT_EQ(f.len(), 2u);
  // With one head left the map is dropped, and as_single answers again.
  f.remove({A, 5});
  EXPECT_EQ(f.as_single(), (ID{B, 1}));
  f.remove({B, 1});
  EXPECT_TRUE(f.is_empty());
}

TEST(FrontiersEquality, OrderAndSharing) {
  Frontiers a{{A, 1}, {B, 2}, {C, 3}};
  Frontiers b{{C, 3}, {A, 1}, {B, 2}};
  EXPECT_EQ(a, b);
  Frontiers shared = a;
  EXPECT_TRUE(shared.shares_map_with(a));
  EXPECT_EQ(shared, a);
  // The write copies the shared map first, which leaves A at 1 in the original.
  shared.push({A, 7});
  EXPECT_FALSE(shared.shares_map_with(a));
  EXPECT_EQ(a.to_sorted_ids()[0], (ID{A, 1}));
}

TEST(FrontiersUpdate, OnNewChange) {
  Frontiers f{{A, 5}, {B, 2}};
  Frontiers g = f;
  g.update_on_new_change({A, 9}, f);
  EXPECT_EQ(g, Frontiers::from_id({A, 9}));
  Frontiers h = f;
  // B goes as a dep, and A's head rises from 5 to 9.
  h.update_on_new_change({A, 9}, Frontiers::from_id({B, 2}));
  EXPECT_EQ(h, Frontiers::from_id({A, 9}));
  Frontiers k = f;
  // C is not a head, so nothing is removed and B stays beside the new op.
  k.update_on_new_change({A, 9}, Frontiers::from_id({C, 0}));
  EXPECT_EQ(k, (Frontiers{{A, 9}, {B, 2}}));
}

TEST(FrontiersBytes, EncodeDecode) {
  EXPECT_EQ(Frontiers().encode(), Bytes{0});
  // A is written first although B was given first; 7 and 1 zigzag to 14 and 2.
  EXPECT_EQ((Frontiers{{B, 1}, {A, 7}}.encode()), (Bytes{2, A, 14, B, 2}));
  EXPECT_EQ(Frontiers::from_id({A, -1}).encode(), (Bytes{1, A, 1}));
  struct Case {
    Bytes bytes;
    Frontiers expected;
  };
  // In the first case A comes twice, with counters 1 and 3, and the higher one stays.
  const Case cases[] = {
      {{2, A, 2, A, 6}, Frontiers::from_id({A, 3})},
      {{2, B, 2, A, 4}, Frontiers{{B, 1}, {A, 2}}},
      {{0}, Frontiers()},
      {{2, A, 2, B, 4}, Frontiers{{A, 1}, {B, 2}}},
  };
  for (const auto& c : cases) {
    auto got = Frontiers::decode(c.bytes);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, c.expected) << debug_string(*got);
  }
  EXPECT_TRUE(Frontiers::decode(Bytes{2, A, 2, A, 6})->as_single());
  // The last three fail on the count, as an ID needs at least two bytes: {2, A, 2} has two bytes
  // left for two IDs.
  for (const Bytes& bad : {Bytes{}, Bytes{2, A, 2}, Bytes{1, A}, Bytes{0xff, 0xff, 0xff, 0xff, 0x0f}}) {
    auto got = Frontiers::decode(bad);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().to_string(), "Decode error: (Decode Frontiers error)");
  }
}

}  // namespace
}  // namespace kelm::frontiers_test
