// The widths of a stored local op: an insert's position is unsigned 32-bit, a delete's position
// and signed length are signed 32-bit. A wider number is clamped to the nearer end of the range,
// never wrapped, so that an op built from an oversized position cannot land at a small one.
//
//   ListInsert insert{slice, kelm::stored_insert_pos(pos)};           // 2^33 -> 4294967295
//   CompactDeleteSpan span{id, kelm::stored_delete_field(pos), kelm::stored_delete_field(len)};
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace kelm {

template <class Int>
constexpr std::uint32_t stored_insert_pos(Int pos) {
  static_assert(std::is_integral_v<Int>);
  if constexpr (std::is_signed_v<Int>) {
    if (pos < 0) return 0;
  }
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::make_unsigned_t<Int>>(pos) > kMax ? kMax : static_cast<std::uint32_t>(pos);
}

template <class Int>
constexpr std::int32_t stored_delete_field(Int value) {
  static_assert(std::is_integral_v<Int>);
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  if constexpr (std::is_signed_v<Int>) {
    if (value < kMin) return kMin;
    if (value > kMax) return kMax;
    return static_cast<std::int32_t>(value);
  } else {
    return value > static_cast<std::make_unsigned_t<std::int32_t>>(kMax) ? kMax : static_cast<std::int32_t>(value);
  }
}

}  // namespace kelm
