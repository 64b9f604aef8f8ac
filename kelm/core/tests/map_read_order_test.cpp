#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kelm/core/kelm_value.hpp"
#include "kelm/core/map_read_order.hpp"

namespace kelm {
namespace {

// The order a map shows when built as readers build it: reserved, filled in key order.
std::vector<std::uint32_t> built_order(const std::vector<std::string>& sorted) {
  KelmMap built;
  built.reserve(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) built.emplace(sorted[i], KelmValue(static_cast<std::int64_t>(i)));
  std::vector<std::uint32_t> order;
  for (const auto& [key, value] : built) order.push_back(static_cast<std::uint32_t>(value.as_i64()));
  return order;
}

TEST(MapReadOrder, IsTheOrderOfTheBuiltMap) {
  std::mt19937 rng(11);
  MapReadOrder order;  // one finder for all: what it keeps between calls must not leak into them
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 120; ++n) sizes.push_back(n);
  for (std::size_t n : {127, 128, 129, 255, 256, 257, 1000, 4099}) sizes.push_back(n);
  for (std::size_t n : sizes) {
    // Short keys collide in few buckets; any byte may appear, the empty key too.
    std::set<std::string> keys;
    const std::size_t max_len = n < 40 ? 2 : 24;
    while (keys.size() < n) {
      std::string key(rng() % (max_len + 1), '\0');
      for (char& c : key) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 'a' + rng() % 6);
      keys.insert(key);
    }
    const std::vector<std::string> sorted(keys.begin(), keys.end());
    const std::vector<std::string_view> views(sorted.begin(), sorted.end());
    EXPECT_EQ(order.of(views), built_order(sorted)) << n << " keys";
  }
}

}  // namespace
}  // namespace kelm
