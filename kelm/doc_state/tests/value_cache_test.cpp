#include "kelm/doc_state/value_cache.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kelm {
namespace {

// Slots by arena index, each holding a small cached list value.
struct Slots {
  std::map<std::uint32_t, CachedValue> held;
  ValueCache::Find find() {
    return [this](ContainerIdx idx) -> CachedValue* {
      auto it = held.find(idx.to_index());
      return it == held.end() ? nullptr : &it->second;
    };
  }
  void read(ValueCache& cache, std::uint32_t i, const ValueCacheLimits& limits) {
    CachedValue& slot = held[i];
    if (!slot.value) slot.value = LazyPlain{KelmValue::list({KelmValue(std::int64_t{i})})};
    cache.touch(ContainerIdx::from_parts(ContainerType::list(), i), slot, limits, find());
  }
};

TEST(ValueCache, TheCountLimitEvictsTheOldestAfterASecondChance) {
  ValueCacheLimits limits;  // 2048 values, no byte limit
  ValueCache cache;
  Slots slots;
  for (std::uint32_t i = 0; i < 2048; ++i) slots.read(cache, i, limits);
  EXPECT_EQ(cache.queue_size(), 2048u);
  const std::uint64_t full = cache.cached_bytes();
  slots.read(cache, 2048, limits);
  // Every entry was referenced: each went once to the back, then the oldest went.
  EXPECT_EQ(cache.queue_size(), 2048u);
  EXPECT_FALSE(slots.held[0].value);
  EXPECT_FALSE(slots.held[0].queued);
  EXPECT_TRUE(slots.held[1].value && !slots.held[1].referenced);
  EXPECT_TRUE(slots.held[2048].value);
  EXPECT_EQ(cache.cached_bytes(), full);  // one value of the same size in, one out
}

TEST(ValueCache, ZeroLimitsDropEveryValueAndPassOverStaleEntries) {
  ValueCacheLimits limits;
  ValueCache cache;
  Slots slots;
  for (std::uint32_t i = 0; i < 4; ++i) slots.read(cache, i, limits);
  slots.read(cache, 1, limits);  // read again while queued: no second entry
  EXPECT_EQ(cache.queue_size(), 4u);
  cache.forget(slots.held[2]);   // decoded meanwhile
  cache.forget(slots.held[3]);   // dropped meanwhile: its size goes first
  slots.held.erase(3);
  EXPECT_GT(cache.cached_bytes(), 0u);
  EXPECT_EQ(cache.evict(0, 0, slots.find()), 0u);
  EXPECT_EQ(cache.queue_size(), 0u);
  for (std::uint32_t i : {0u, 1u, 2u}) {
    EXPECT_FALSE(slots.held[i].value) << i;
    EXPECT_FALSE(slots.held[i].queued) << i;
  }
  // Nothing counted was evicted the second time: the queue length is the answer.
  EXPECT_EQ(cache.evict(0, 0, slots.find()), 0u);
}

TEST(ValueCache, TheByteLimitKeepsTheTotalUnderIt) {
  ValueCacheLimits limits;
  ValueCache cache;
  Slots slots;
  slots.read(cache, 0, limits);
  const std::uint64_t one = cache.cached_bytes();
  limits.bytes.store(static_cast<std::int64_t>(2 * one));
  for (std::uint32_t i = 1; i < 6; ++i) slots.read(cache, i, limits);
  EXPECT_LE(cache.cached_bytes(), 2 * one);
  EXPECT_EQ(cache.queue_size(), 2u);
}

}  // namespace
}  // namespace kelm
