/*
 * Checks that repeated keys get their first index back and that passing the eight-key linear limit
 * changes no index already given. Each arena is moved into a list last, because that takes its
 * keys away.
 */
#include "kelm/fractional_index/position_arena.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(PositionArena, KeysGetDenseIndexesInFirstSeenOrder) {
  PositionArena arena;
  auto k80 = FractionalIndex::default_key();
  auto k7f = *fractional_index_new_between(std::nullopt, k80);
  auto k81 = *fractional_index_new_between(k80, std::nullopt);
  EXPECT_EQ(arena.register_key(k80), 0u);
  EXPECT_EQ(arena.register_key(k7f), 1u);
  EXPECT_EQ(arena.register_key(FractionalIndex::from_bytes({0x80})), 0u);  // equal bytes, other handle
  // The repeated 80 took no slot, so the next new key gets 2.
  EXPECT_EQ(arena.register_key(k81), 2u);
  std::vector<FractionalIndex> list = std::move(arena).into_list();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].to_string(), "7F80");
  EXPECT_TRUE(std::move(PositionArena()).into_list().empty());
}

TEST(PositionArena, NinthKeySwitchesToTheIndexedFormKeepingIndexes) {
  PositionArena arena;
  auto run = *fractional_index_generate_n(std::nullopt, std::nullopt, 12);
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(arena.register_key(run[i]), i);
  EXPECT_FALSE(arena.is_indexed());
  EXPECT_EQ(arena.register_key(run[8]), 8u);
  EXPECT_TRUE(arena.is_indexed());
  // Rebuilt from bytes, these keys must be found by content.
  for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(arena.register_key(FractionalIndex::from_bytes(run[i].bytes())), i);
  // Indexes follow registration, not the place in run: run[11] is the tenth distinct key, hence 9.
  EXPECT_EQ(arena.register_key(run[11]), 9u);
  auto list = std::move(arena).into_list();
  EXPECT_EQ(list[9], run[11]);
}

}  // namespace
}  // namespace kelm
