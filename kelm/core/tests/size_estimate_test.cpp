#include "kelm/core/size_estimate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace kelm {
namespace {

// A stand-in for a map difference: key -> optional value.
std::uint64_t map_diff_estimate(const std::unordered_map<std::string, std::optional<KelmValue>>& diff) {
  SizeEstimate e;
  e.add_record<decltype(diff)>().add_hash_table(diff);
  for (const auto& [key, value] : diff) {
    e.add(key.capacity());
    if (value) e.add_value_in_slot(*value);
  }
  return e.total();
}

TEST(SizeEstimate, Composition) {
  SizeEstimate record;
  record.add_record<std::uint64_t>();
  EXPECT_EQ(record.total(), 8u);

  std::vector<std::uint32_t> v;
  v.reserve(10);
  EXPECT_EQ(SizeEstimate().add_vector(v).total(), 10 * sizeof(std::uint32_t));

  const KelmValue s = KelmValue::string("hello");
  EXPECT_EQ(SizeEstimate().add_value(s).total(), estimate_value_size(s));
  EXPECT_EQ(SizeEstimate().add_value_in_slot(s).total(), estimate_value_size(s) - 24);
  EXPECT_EQ(SizeEstimate().add_value_in_slot(KelmValue::null()).total(), 0u);

  EXPECT_EQ(SizeEstimate().add_container_id(ContainerID::root("cues", ContainerType::map())).total(), 4u);
  EXPECT_EQ(SizeEstimate().add_container_id(ContainerID::normal(ID{1, 2}, ContainerType::list())).total(), 0u);
}

TEST(SizeEstimate, MapDiffsDifferByTheirStrings) {
  std::unordered_map<std::string, std::optional<KelmValue>> a, b;
  a.reserve(4);
  b.reserve(4);
  const std::string short_text = "ab", long_text(100, 'x');
  a.emplace("k", KelmValue::string(short_text));
  b.emplace("k", KelmValue::string(long_text));
  a.emplace("gone", std::nullopt);
  b.emplace("gone", std::nullopt);
  ASSERT_EQ(a.bucket_count(), b.bucket_count());
  const std::uint64_t delta = estimate_value_size(b.at("k").value()) - estimate_value_size(a.at("k").value());
  EXPECT_EQ(map_diff_estimate(b) - map_diff_estimate(a), delta);
}

TEST(SizeEstimate, Saturates) {
  SizeEstimate e;
  e.add(~0ull - 5).add(10).add_rope(~0ull / 2, 3);
  EXPECT_EQ(e.total(), ~0ull);
  EXPECT_EQ(saturating_mul(1ull << 40, 1ull << 40), ~0ull);
}

TEST(EventBatchSpan, Merging) {
  const ContainerID t = ContainerID::root("cues", ContainerType::map());
  const ContainerID other = ContainerID::root("other", ContainerType::map());
  struct Case {
    const char* name;
    EventBatchSpan older, newer;
    bool merges;
    std::uint32_t len;
  };
  const Case cases[] = {
      {"right after", {t, 10, 5, 1}, {t, 15, 3, 2}, true, 8},
      {"inside", {t, 10, 5, 1}, {t, 12, 3, 2}, true, 8},
      {"at the start", {t, 10, 5, 1}, {t, 10, 1, 2}, true, 6},
      {"gap", {t, 10, 5, 1}, {t, 16, 3, 2}, false, 5},
      {"before", {t, 10, 5, 1}, {t, 9, 3, 2}, false, 5},
      {"other target", {t, 10, 5, 1}, {other, 15, 3, 2}, false, 5},
      {"no target", {std::nullopt, 10, 5, 1}, {std::nullopt, 15, 3, 2}, false, 5},
      {"lengths overflow", {t, 10, 0xFFFFFFF0u, 1}, {t, 12, 0x20, 2}, false, 0xFFFFFFF0u},
      {"end saturates", {t, INT32_MAX - 1, 10, 1}, {t, INT32_MAX, 3, 2}, true, 13},
  };
  for (const Case& c : cases) {
    EventBatchSpan older = c.older;
    EXPECT_EQ(merge_event_batch_span(older, c.newer), c.merges) << c.name;
    EXPECT_EQ(older.len, c.len) << c.name;
    EXPECT_EQ(older.trailing, c.merges ? c.newer.trailing : c.older.trailing) << c.name;
  }
}

}  // namespace
}  // namespace kelm
