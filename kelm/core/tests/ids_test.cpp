/*
 * Pins the text, byte and hash forms of the identifier types, the slicing of counter spans and the
 * values the compact forms refuse. Text and key bytes are taken both ways, so a change to one
 * direction alone shows up. Broken preconditions are expected to end the process with a given
 * message, and are tested only where gtest supports death tests.
 */
#include <gtest/gtest.h>

#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {
namespace {

TEST(IdText, ParsesAndRejects) {
  struct Case {
    std::string text;
    std::optional<ID> expected;
  };
  // Text puts the counter before the peer while `ID` takes the peer first, so "3@12" is `ID{12,
  // 3}`. The counter is a signed 32-bit number and the peer an unsigned 64-bit one: 2147483648 and
  // 18446744073709551616 are each one past the limit.
  const Case cases[] = {
      {"3@12", ID{12, 3}},
      {"-5@18446744073709551615", ID{18446744073709551615ULL, -5}},
      {"-2147483648@1", ID{1, INT32_MIN}},
      {"+7@+8", ID{8, 7}},
      {"2147483648@1", std::nullopt},
      {"1@2@3", std::nullopt},
      {"@5", std::nullopt},
      {"5@", std::nullopt},
      {"+@1", std::nullopt},
      {"1@-2", std::nullopt},
      {"1@18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"1 @2", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_id_text(c.text);
    if (c.expected) {
      ASSERT_TRUE(got.ok()) << c.text;
      EXPECT_EQ(*got, *c.expected) << c.text;
      // A leading plus is accepted but not printed back, so "+7@+8" returns as "7@8".
      EXPECT_EQ(to_string(*got), c.text[0] == '+' ? "7@8" : c.text);
    } else {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error().to_string(), "Decode error: (Invalid ID format)");
    }
  }
}

TEST(IdText, FormsOfOtherIdentifiers) {
  EXPECT_EQ(to_string(IdLp{12, 7}), "L7@12");
  EXPECT_EQ(debug_string(IdFull{1, 2, 3}), "IdFull { peer: 1, lamport: 2, counter: 3 }");
  EXPECT_EQ(debug_string(TreeID{1, 2}), "TreeID { peer: 1, counter: 2 }");
  EXPECT_EQ(to_string(TreeID{1, 2}), "2@1");
  EXPECT_EQ(debug_string(IdSpan(1, 0, 5)), "IdSpan { peer: 1, counter: 0..5 }");
}

TEST(IdKeyBytes, BigEndianRoundTrip) {
  EXPECT_EQ(id_to_key_bytes(ID{2, 1}), (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1}));
  EXPECT_EQ(id_to_key_bytes(ID{0, -1}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
  for (ID id : {ID{2, 1}, ID{0, -1}, ID{~0ULL, INT32_MAX}}) {
    EXPECT_EQ(id_from_key_bytes(id_to_key_bytes(id)), id);
  }
  // Eight peer bytes lead the key, so byte order compares peers before counters.
  EXPECT_LT(id_to_key_bytes(ID{1, 5}), id_to_key_bytes(ID{2, 0}));
}

TEST(CounterSpanSlice, BothDirections) {
  EXPECT_EQ((CounterSpan{10, 20}.slice(2, 5)), (CounterSpan{12, 15}));
  // A reversed span is sliced downwards from its start: 20 - 2 = 18 and 20 - 5 = 15.
  EXPECT_EQ((CounterSpan{20, 10}.slice(2, 5)), (CounterSpan{18, 15}));
  EXPECT_EQ((CounterSpan{4, 4}.slice(0, 0)), (CounterSpan{4, 4}));
  EXPECT_EQ((CounterSpan{20, 10}).content_len(), 10u);
}

TEST(CompactIds, ExcludedValues) {
  auto lp = CompactIdLp::try_new(3, 0xfffffffeu);
  ASSERT_TRUE(lp);
  EXPECT_EQ(lp->to_idlp(), (IdLp{3, 0xfffffffeu}));
  EXPECT_FALSE(CompactIdLp::try_new(3, 0xffffffffu));
  EXPECT_FALSE(CompactId::try_new(3, INT32_MAX));
  EXPECT_EQ(CompactId::try_new(3, 5)->to_id(), (ID{3, 5}));
}

TEST(PeerHashes, Fixed) {
  EXPECT_EQ(peer_hash(1), rotl64(0xf1357aea2e62a9c5ULL, 26));
  // (K * K) is the documented square; the ID hash of peer 1 counter 0 is rotl(K*K).
  EXPECT_EQ(id_hash(ID{1, 0}), rotl64(0x1427bb2d3769b199ULL, 26));
}

#if GTEST_HAS_DEATH_TEST
TEST(IdDeathTest, BrokenInvariantsStop) {
  Bytes eleven(11, 0);
  EXPECT_DEATH(id_from_key_bytes(eleven), "Invalid ID bytes. Expected 12 bytes but got 11 bytes");
  EXPECT_DEATH((CounterSpan{10, 12}.slice(0, 3)), "assertion failed: len <= self.content_len\\(\\)");
  // Both bounds fit the length of 10, so only their order can trigger this stop.
  EXPECT_DEATH((CounterSpan{10, 20}.slice(3, 2)), "assertion failed: from <= to");
  EXPECT_DEATH(CompactIdLp::make(1, 0xffffffffu), "called `Option::unwrap\\(\\)` on a `None` value");
}
#endif

}  // namespace
}  // namespace kelm
