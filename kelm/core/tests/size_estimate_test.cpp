/*
 * Checks how byte estimates for containers, values and IDs add up through chained calls on one
 * running total, and that the total stops at the 64-bit maximum instead of wrapping.
 */
#include "kelm/core/size_estimate.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelm {
namespace {

TEST(SizeEstimate, Composition) {
  SizeEstimate record;
  record.add_record<std::uint64_t>();
  EXPECT_EQ(record.total(), 8u);

  std::vector<std::uint32_t> v;
  v.reserve(10);
  // The vector holds no elements, so the ten counted slots are reserved capacity.
  EXPECT_EQ(SizeEstimate().add_vector(v).total(), 10 * sizeof(std::uint32_t));

  std::map<std::string, int> ordered{{"a", 1}, {"b", 2}};
  EXPECT_EQ(SizeEstimate().add_ordered_map(ordered).total(),
            2 * (sizeof(std::pair<const std::string, int>) + SizeEstimate::kTreeNodeLinks));
  std::unordered_map<int, int> hashed;
  hashed.reserve(8);
  EXPECT_EQ(SizeEstimate().add_hash_table(hashed).total(),
            hashed.bucket_count() * (sizeof(std::pair<const int, int>) + 1));

  const KelmValue s = KelmValue::string("hello");
  EXPECT_EQ(SizeEstimate().add_value(s).total(), estimate_value_size(s));
  // A value in a slot counts 24 bytes less than one on its own, which leaves 0 for null.
  EXPECT_EQ(SizeEstimate().add_value_in_slot(s).total(), estimate_value_size(s) - 24);
  EXPECT_EQ(SizeEstimate().add_value_in_slot(KelmValue::null()).total(), 0u);

  // A root ID counts the 4 bytes of its name, a normal ID nothing.
  EXPECT_EQ(SizeEstimate().add_container_id(ContainerID::root("cues", ContainerType::map())).total(), 4u);
  EXPECT_EQ(SizeEstimate().add_container_id(ContainerID::normal(ID{1, 2}, ContainerType::list())).total(), 0u);
}

TEST(SizeEstimate, Saturates) {
  SizeEstimate e;
  e.add(~0ull - 5).add(10).add_rope(~0ull / 2, 3);
  EXPECT_EQ(e.total(), ~0ull);
  // The true product is 2^80, whose low 64 bits are 0.
  EXPECT_EQ(saturating_mul(1ull << 40, 1ull << 40), ~0ull);
}

}  // namespace
}  // namespace kelm
