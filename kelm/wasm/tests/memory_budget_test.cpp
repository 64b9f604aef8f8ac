#include "kelm/wasm/memory_budget.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kelm/doc/kelm_doc.hpp"

namespace kelm {
namespace {

// A document of `texts` texts, each `chars` characters long.
void fill(KelmDoc& doc, int texts, std::size_t chars) {
  for (int i = 0; i < texts; ++i) {
    ASSERT_TRUE(doc.get_text("t" + std::to_string(i)).insert(nullptr, 0, std::string(chars, 'a' + i)).ok());
  }
  doc.commit();
}

TEST(DocMemoryRegistry, StatsReclaimAndLeaving) {
  DocMemoryRegistry registry;
  KelmDoc big(1), small(2);
  fill(big, 3, 4000);
  fill(small, 1, 100);
  const KelmValue big_value = *big.get_deep_value();
  std::optional<RegisteredDoc> big_entry(std::in_place, registry, big);
  RegisteredDoc small_entry(registry, small);
  DocMemoryStats before = registry.stats();
  ASSERT_EQ(before.document_bytes.size(), 2u);
  EXPECT_EQ(before.document_bytes[0], big.state_memory());
  EXPECT_EQ(before.document_bytes[1], small.state_memory());
  EXPECT_EQ(before.state_bytes, big.state_memory() + small.state_memory());
  EXPECT_GT(before.document_bytes[0], before.document_bytes[1]);

  const std::uint64_t freed = registry.reclaim();
  EXPECT_GT(freed, 0u);
  EXPECT_EQ(freed, before.state_bytes - registry.stats().state_bytes);
  // Given back, decoded again on use: the same content, still editable.
  EXPECT_EQ(*big.get_deep_value(), big_value);
  ASSERT_TRUE(big.get_text("t0").insert(nullptr, 0, "!").ok());
  EXPECT_EQ(registry.reclaim() > 0, true);

  big_entry.reset();
  EXPECT_EQ(registry.stats().document_bytes, std::vector<std::uint64_t>{small.state_memory()});
}

TEST(DocMemoryRegistry, ReclaimToBudgetTakesFromTheLargestFirstAndOnlyWhatItMust) {
  DocMemoryRegistry registry;
  KelmDoc big(1), small(2);
  fill(big, 4, 4000);
  fill(small, 2, 200);
  RegisteredDoc a(registry, small), b(registry, big);
  const std::uint64_t big_bytes = big.state_memory(), small_bytes = small.state_memory();

  // No budget: nothing to reach, nothing given back.
  EXPECT_TRUE(registry.try_reclaim_to_budget());
  EXPECT_EQ(registry.stats().state_bytes, big_bytes + small_bytes);

  // Already within the budget: nothing given back.
  registry.set_budget(big_bytes + small_bytes);
  EXPECT_EQ(registry.budget(), big_bytes + small_bytes);
  EXPECT_TRUE(registry.try_reclaim_to_budget());
  EXPECT_EQ(registry.stats().state_bytes, big_bytes + small_bytes);

  // Half the big document over: the big one alone pays, and keeps part of its states.
  registry.set_budget(small_bytes + big_bytes / 2);
  EXPECT_TRUE(registry.try_reclaim_to_budget());
  EXPECT_LE(registry.stats().state_bytes, registry.budget());
  EXPECT_EQ(small.state_memory(), small_bytes);
  EXPECT_LT(big.state_memory(), big_bytes);
  EXPECT_GT(big.state_memory(), 0u);

  // A budget of one byte: the answer says whether the total got there.
  registry.set_budget(1);
  const bool reached = registry.try_reclaim_to_budget();
  EXPECT_EQ(reached, registry.stats().state_bytes <= 1);
  EXPECT_LT(small.state_memory(), small_bytes);
}

}  // namespace
}  // namespace kelm
