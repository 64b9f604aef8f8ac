/*
 * Pins the byte form of version vectors, both exact bytes and refused input, and then the compact
 * form's step from inline pairs to a shared map.
 */
#include "kelm/version/compact_version_vector.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(VersionVectorBytes, WorkedExamples) {
  struct Case {
    VersionVector vv;
    Bytes bytes;
  };
  // An entry is a peer and a zigzagged counter, both LEB128: 3 is written as 6 and -1 as 1. Peer
  // 300 is 2 * 128 + 44, hence AC 02.
  const Case cases[] = {
      {{}, {0x00}},
      {{{1, 3}}, {0x01, 0x01, 0x06}},
      {{{300, -1}}, {0x01, 0xAC, 0x02, 0x01}},
  };
  for (const Case& c : cases) {
    // Encoding appends, so the buffer starts with a byte that the comparison skips.
    Bytes out = {0xEE};
    encode_version_vector(c.vv, out);
    EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.bytes);
    auto back = decode_version_vector(c.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.vv);
  }
}

TEST(VersionVectorBytes, Reading) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    VersionVector vv;
  };
  // A 32-bit value has four bits left for its fifth byte, so 15 passes and 16 fails; a 64-bit one
  // has a single bit left for its tenth. 80 80 80 80 0F is 0xF0000000, which unzigzags to
  // 0x78000000.
  const Case cases[] = {
      {"count 2 with one entry", {0x02, 0x01, 0x06}, false, {}},
      {"count 1 with two entries", {0x01, 0x01, 0x06, 0x02, 0x02}, true, {{1, 3}}},
      {"counter fifth byte 16", {0x01, 0x01, 0x80, 0x80, 0x80, 0x80, 0x10}, false, {}},
      {"counter fifth byte 15", {0x01, 0x01, 0x80, 0x80, 0x80, 0x80, 0x0F}, true, {{1, 0x78000000}}},
      {"peer tenth byte 2", {0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 0x00}, false, {}},
      {"repeated peer keeps the later", {0x02, 0x01, 0x06, 0x01, 0x08}, true, {{1, 4}}},
      {"empty input", {}, false, {}},
      {"huge count, no entries", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, false, {}},
  };
  for (const Case& c : cases) {
    auto vv = decode_version_vector(c.bytes);
    ASSERT_EQ(vv.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(*vv, c.vv) << c.name;
    } else {
      EXPECT_EQ(vv.error().to_string(), "Decode error: Version vector error. Please provide correct version.");
    }
  }
}

TEST(CompactVersionVector, ListThenSharedMap) {
  CompactVersionVector cvv;
  for (PeerID p = 1; p <= 4; ++p) vv_set_counter(cvv, p, Counter(p * 10));
  EXPECT_TRUE(cvv.is_small());
  // Peer 2 already has a slot, so this overwrites it and the form stays inline.
  vv_set_counter(cvv, 2, 21);
  EXPECT_EQ(compact_vv_get(cvv, 2), 21);
  vv_set_counter(cvv, 5, 50);
  EXPECT_FALSE(cvv.is_small());
  EXPECT_EQ(compact_vv_get(cvv, 1), 10);
  EXPECT_EQ(compact_vv_get(cvv, 5), 50);
  EXPECT_EQ(compact_vv_get(cvv, 6), std::nullopt);

  CompactVersionVector clone = cvv;
  ASSERT_TRUE(clone.shares_map_with(cvv));
  vv_set_counter(clone, 5, 50);  // the same counter again
  EXPECT_TRUE(clone.shares_map_with(cvv));
  // A different counter makes the clone copy the map first, so the original still reads 50.
  vv_set_counter(clone, 5, 51);
  EXPECT_FALSE(clone.shares_map_with(cvv));
  EXPECT_EQ(compact_vv_get(cvv, 5), 50);
}

TEST(CompactVersionVector, ConvertsBothWays) {
  const VersionVector small{{1, 3}, {2, -1}};
  const VersionVector large{{1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 0}};
  for (const VersionVector& vv : {small, large, VersionVector{}}) {
    CompactVersionVector cvv = compact_vv_from_vv(vv);
    // Equality treats counters below 1 as absent, so it is the length that shows entries such as
    // 2: -1 and 6: 0 being carried over.
    EXPECT_EQ(cvv.len(), vv.size());
    EXPECT_EQ(compact_vv_to_vv(cvv), vv);
  }
}

}  // namespace
}  // namespace kelm
