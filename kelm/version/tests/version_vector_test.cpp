/*
 * Covers the order, merging and byte form of the plain version vector, then the persistent one's
 * move from inline pairs to a shared map. Much of it turns on counters below 1, which compare like
 * a missing peer.
 */
#include <gtest/gtest.h>

#include "kelm/version/version_vector.hpp"

namespace kelm::version_vector_test {
namespace {

constexpr PeerID A = 1, B = 2, C = 3;

TEST(VersionVectorOrder, PartialCmpTable) {
  struct Case {
    VersionVector a, b;
    std::optional<VersionOrder> order;
  };
  // {A: -3} and {B: 0} both hold no ops, hence Equal. {A: 6} against {A: 5, B: 1} has no order,
  // because either side is ahead on one peer.
  const Case cases[] = {
      {{{A, 0}}, {}, VersionOrder::Equal},
      {{{A, -3}}, {{B, 0}}, VersionOrder::Equal},
      {{}, {}, VersionOrder::Equal},
      {{{A, 5}}, {{A, 5}, {B, 1}}, VersionOrder::Less},
      {{{A, 6}, {B, 0}}, {{A, 5}}, VersionOrder::Greater},
      {{{A, 6}}, {{A, 5}, {B, 1}}, std::nullopt},
      {{}, {{A, 1}}, VersionOrder::Less},
      {{{A, 1}}, {}, VersionOrder::Greater},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.partial_cmp(c.b), c.order) << debug_string(c.a) << " vs " << debug_string(c.b);
    // Equality is coded apart from partial_cmp, so the two are held to the same answer here.
    EXPECT_EQ(c.a == c.b, c.order == VersionOrder::Equal);
  }
}

TEST(VersionVectorMerge, ClampsAndSkips) {
  VersionVector a{{A, -2}};
  a.merge({{A, 5}});
  EXPECT_EQ(a.get(A), 5);
  // An end of 0 adds no op, so merging it does not even create an entry for B.
  a.merge({{B, 0}});
  EXPECT_FALSE(a.get(B));
  VersionVector x{{A, 10}, {B, 3}};
  // A is ahead by 10 - 4 = 6 and B by 3, while C, which x lacks, adds nothing.
  EXPECT_EQ(x.ops_beyond({{A, 4}, {C, 7}}), 9u);
  EXPECT_FALSE(x.includes_id({A, -1}));
  EXPECT_TRUE(x.includes_id({A, 9}));
  EXPECT_FALSE(x.includes_id({A, 10}));
}

TEST(VersionVectorBytes, EncodeAndDecode) {
  EXPECT_EQ(VersionVector().encode(), Bytes{0});
  EXPECT_EQ((VersionVector{{A, -1}}.encode()), (Bytes{1, 1, 1}));
  // The largest peer fills a ten-byte varint, and both ends of the counter range fill five bytes
  // after zigzag.
  VersionVector vv{{A, 5}, {300, INT32_MAX}, {~0ULL, INT32_MIN}};
  auto back = VersionVector::decode(vv.encode());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, vv);
  // Trailing bytes are ignored.
  Bytes extra = vv.encode();
  extra.push_back(0x7f);
  EXPECT_TRUE(VersionVector::decode(extra).ok());
}

// Entries as bytes from outside may come in any order and name a peer twice (the last wins); a
// large vector in reverse order decodes in one sort, and merges of large vectors stay linear.
TEST(VersionVectorBytes, EntriesInAnyOrderDecodeSortedByPeer) {
  // C appears first with counter 1 and last with 2, and the last one counts.
  EXPECT_EQ(*VersionVector::decode(Bytes{3, 3, 2, 1, 8, 3, 4}), (VersionVector{{A, 4}, {C, 2}}));
  constexpr std::uint32_t kPeers = 50000;
  Bytes reversed;
  write_uleb128(reversed, kPeers);
  for (std::uint32_t p = kPeers; p > 0; --p) {
    write_uleb128(reversed, p);
    write_uleb128(reversed, 2);  // zigzag of 1
  }
  auto big = VersionVector::decode(reversed);
  ASSERT_TRUE(big.ok());
  ASSERT_EQ(big->size(), kPeers);
  EXPECT_EQ(big->sorted_entries().front(), (std::pair<PeerID, Counter>{1, 1}));
  PeerID last = 0;
  for (const auto& [peer, counter] : *big) {
    EXPECT_LT(last, peer);
    last = peer;
  }
  // The odd peers 1 to 99999 are 50000 entries: half of them are in big already, and the other
  // half are new.
  VersionVector odd;
  for (PeerID p = 1; p <= 2 * kPeers; p += 2) odd.insert(p, 5);
  VersionVector merged = *big;
  // Both sides hold 50000 entries, so this takes the merge's single pass over two sorted
  // sequences.
  merged.merge(odd);
  EXPECT_EQ(merged.size(), kPeers + kPeers / 2);
  EXPECT_EQ(merged.get(1), 5);
  // Even peers are missing from odd and keep their counter of 1.
  EXPECT_EQ(merged.get(2), 1);
  EXPECT_EQ(merged.get(2 * kPeers - 1), 5);
}

TEST(VersionVectorBytes, RefusesMalformed) {
  const Bytes bad[] = {
      {},
      {0x80, 0x80, 0x80, 0x80, 0x80, 0x20},  // 2^40 entries and nothing else
      {1, 5},
      {1, 5, 0x80, 0x80, 0x80, 0x80, 0x10},  // counter's fifth byte above 15
      {1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0},  // peer's tenth byte above 1
  };
  for (const auto& bytes : bad) {
    auto got = VersionVector::decode(bytes);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().to_string(), "Decode error: Version vector error. Please provide correct version.");
  }
}

TEST(PersistentVersionVector, SmallThenShared) {
  PersistentVersionVector p;
  for (PeerID peer = 1; peer <= 4; ++peer) p.set(peer, Counter(peer * 10));
  EXPECT_TRUE(p.is_small());
  // Cloned while still inline, so p's later move to a map cannot reach it.
  PersistentVersionVector clone = p;
  p.set(5, 50);
  EXPECT_FALSE(p.is_small());
  for (PeerID peer = 1; peer <= 5; ++peer) EXPECT_EQ(p.get(peer), Counter(peer * 10));
  EXPECT_EQ(p.len(), 5u);
  EXPECT_FALSE(clone.get(5));
  PersistentVersionVector shared = p;
  // p and shared hold one map up to this write, which copies it.
  shared.set(1, 99);
  EXPECT_EQ(p.get(1), 10);
  EXPECT_FALSE(p.includes_id({1, -1}));
  EXPECT_TRUE(p.includes_id({1, 9}));
  // clone has four peers and shared has five, so the merge starts from a copy of shared and raises
  // that.
  clone.merge(shared);
  EXPECT_EQ(clone.get(1), 99);
  EXPECT_EQ(clone.get(5), 50);
  EXPECT_EQ(clone.to_version_vector(), shared.to_version_vector());
}

}  // namespace
}  // namespace kelm::version_vector_test
