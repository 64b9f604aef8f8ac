// The widths of a stored op: wider positions and lengths clamp to the nearer end, never wrap.
#include "kelm/txn/stored_form.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kelm::stored_form_test {
namespace {

// Outside both 32-bit ranges, with its low 32 bits all zero: plain truncation would give 0, not a
// limit.
constexpr std::int64_t kTwoTo40 = std::int64_t(1) << 40;

TEST(StoredForm, InsertPositionsClampAtTheLargestUnsigned32BitNumber) {
  // 4294967295 is the last value that fits and passes unchanged. Past it a wrap would show: 2^32
  // and 2^33 would become 0, and 2^32 + 1 would become 1.
  const std::pair<std::uint64_t, std::uint32_t> cases[] = {
      {0, 0}, {7, 7}, {4294967295u, 4294967295u}, {std::uint64_t(1) << 32, 4294967295u},
      {(std::uint64_t(1) << 32) + 1, 4294967295u}, {std::uint64_t(1) << 33, 4294967295u},
      {std::numeric_limits<std::uint64_t>::max(), 4294967295u}};
  for (const auto& [pos, stored] : cases) EXPECT_EQ(stored_insert_pos(pos), stored) << pos;
  // A signed argument must be clamped by its sign: converted to unsigned first, -1 would be huge
  // and land on the upper end instead of 0.
  EXPECT_EQ(stored_insert_pos(std::int64_t(-1)), 0u);
}

TEST(StoredForm, DeleteFieldsClampToTheSigned32BitRange) {
  // The sign picks the end for values out of range, and both limits themselves pass unchanged.
  const std::pair<std::int64_t, std::int32_t> cases[] = {
      {3, 3}, {-5, -5}, {kTwoTo40, std::numeric_limits<std::int32_t>::max()},
      {-kTwoTo40, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()}};
  for (const auto& [value, stored] : cases) EXPECT_EQ(stored_delete_field(value), stored) << value;
  // Unsigned arguments are accepted too, and a large one still clamps to the signed maximum.
  EXPECT_EQ(stored_delete_field(std::uint64_t(1) << 40), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(stored_delete_field(std::uint32_t(7)), 7);
}

}  // namespace
}  // namespace kelm::stored_form_test
