// The block cache's budget against the data of its blocks.
#include <gtest/gtest.h>

#include "kelm/kvstore/block.hpp"
#include "kelm/kvstore/block_cache.hpp"

namespace kelm {
namespace {

// A block as a table read gives it: decoded from its stored bytes, which it keeps beside its data.
BlockPtr stored_block(char fill) {
  BlockBuilder builder(1 << 16);
  for (int i = 0; i < 8; ++i) {
    std::string key = std::string(1, fill) + std::to_string(i);
    EXPECT_TRUE(builder.add(Bytes(key.begin(), key.end()), Bytes(200, std::uint8_t(fill))));
  }
  BlockPtr built = builder.finish();
  Bytes stored;
  CompressionType used = block_encode(*built, stored, CompressionType::None);
  return block_decode(stored, false, built->first_key(), used).value();
}

TEST(BlockCacheBudget, WeighsABlockByItsDataLength) {
  BlockPtr probe = stored_block('a');
  // The block keeps its stored bytes beside its data; only the data counts.
  ASSERT_GE(probe->held_bytes(), 2 * probe->data_len());
  SharedBlockCache cache = SharedBlockCache::with_max_bytes(3 * probe->data_len() + 16);
  for (std::size_t i = 0; i < 3; ++i) {
    (void)cache.get_block(1, i, 3, [&] { return stored_block(char('a' + i)); });
    EXPECT_LE(cache.used_bytes(), cache.max_bytes());
  }
  EXPECT_EQ(cache.cached_blocks(), 3u);
  EXPECT_EQ(cache.used_bytes(), 3 * probe->data_len());
  // A fourth block's data passes the budget: one block goes.
  (void)cache.get_block(1, 3, 4, [&] { return stored_block('d'); });
  EXPECT_EQ(cache.cached_blocks(), 3u);
  EXPECT_LE(cache.used_bytes(), cache.max_bytes());
}

}  // namespace
}  // namespace kelm
